// The point conversion. Division first, then multiplication, each rounded to
// the 64-bit significand; the product goes on to the rounding unnarrowed.
#include "convert/point_conversion.h"

#include "runtime/fpu_control.h"

const Extended80 MillimetresPerInch = {
    {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0xCB, 0x03, 0x40}};
const Extended80 PointsPerInch = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x05, 0x40}};

__attribute__((noinline)) int32_t MillimetresToPoints(int32_t millimetres) {
    long double points;
    // The AT&T fdivrp below is the instruction that Intel's manual calls
    // FDIVP ST(1), ST(0) (bytes DE F9): st(1) := st(1) / st(0), then a pop,
    // that is millimetres / 25.4. The two syntaxes name the divisions the
    // other way round, so the manual's FDIVRP is not what runs here.
    asm("fildl %[mm]\n\t"
        "fldt %[perInch]\n\t"
        "fdivrp\n\t"  // st(0) := millimetres / 25.4
        "fldt %[pointsPerInch]\n\t"
        "fmulp"
        : "=t"(points)
        :
        [mm] "m"(millimetres), [perInch] "m"(MillimetresPerInch), [pointsPerInch] "m"(PointsPerInch)
        // Two values are on the x87 stack between the loads and the first
        // pop: the register below the result must be free too.
        : "st(1)");
    return RoundToInteger(points);
}

__attribute__((noinline)) int32_t RoundToInteger(long double value) {
    uint16_t saved;
    int32_t result;
    static const uint16_t Rounding = RoundingControlWord;
    asm volatile(
        "fnstcw %[saved]\n\t"
        "fldcw %[rounding]\n\t"
        "fldt %[value]\n\t"
        "fistpl %[result]\n\t"
        "fldcw %[saved]\n\t"  // an invalid conversion traps here
        : [saved] "=m"(saved), [result] "=m"(result)
        : [rounding] "m"(Rounding), [value] "m"(value)
        : "memory");
    return result;
}
