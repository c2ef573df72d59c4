// The failure kind tree.
#include "runtime/failure_kind.h"

namespace FailureKinds {
// The null parent marks the root and ends any walk up the tree. Every entry holds just a literal
// and an address, so the whole tree is constant-initialised and ready before any code runs. The
// extern declarations in the header give these const objects external linkage.
const FailureKind TObject{"TOBJECT", nullptr};
const FailureKind Exception{"EXCEPTION", &TObject};
const FailureKind ConvertError{"ECONVERTERROR", &Exception};
const FailureKind InOutError{"EINOUTERROR", &Exception};
const FailureKind HeapMemoryError{"EHEAPMEMORYERROR", &Exception};
const FailureKind OutOfMemory{"EOUTOFMEMORY", &HeapMemoryError};
const FailureKind InvalidPointer{"EINVALIDPOINTER", &HeapMemoryError};
const FailureKind IntError{"EINTERROR", &Exception};
// Following the parents from here gives EDIVBYZERO, EINTERROR, EXCEPTION, TOBJECT, then null.
const FailureKind DivByZero{"EDIVBYZERO", &IntError};
const FailureKind RangeError{"ERANGEERROR", &IntError};
const FailureKind IntOverflow{"EINTOVERFLOW", &IntError};
const FailureKind MathError{"EMATHERROR", &Exception};
const FailureKind InvalidOp{"EINVALIDOP", &MathError};
const FailureKind Overflow{"EOVERFLOW", &MathError};
const FailureKind Underflow{"EUNDERFLOW", &MathError};
const FailureKind AccessViolation{"EACCESSVIOLATION", &Exception};
const FailureKind AbstractError{"EABSTRACTERROR", &Exception};
const FailureKind InvalidCast{"EINVALIDCAST", &Exception};
const FailureKind AssertionFailed{"EASSERTIONFAILED", &Exception};
}  // namespace FailureKinds
