// The failure kinds: a tree of class names, stored in upper case.
#pragma once

struct FailureKind {
    const char* className;
    const FailureKind* parent;  // nullptr for the root
};

namespace FailureKinds {
extern const FailureKind TObject;
extern const FailureKind Exception;
extern const FailureKind ConvertError;
extern const FailureKind InOutError;
extern const FailureKind HeapMemoryError;
extern const FailureKind OutOfMemory;
extern const FailureKind InvalidPointer;
extern const FailureKind IntError;
extern const FailureKind DivByZero;
extern const FailureKind RangeError;
extern const FailureKind IntOverflow;
extern const FailureKind MathError;
extern const FailureKind InvalidOp;
extern const FailureKind Overflow;
extern const FailureKind Underflow;
extern const FailureKind AccessViolation;
extern const FailureKind AbstractError;
extern const FailureKind InvalidCast;
extern const FailureKind AssertionFailed;
}  // namespace FailureKinds
