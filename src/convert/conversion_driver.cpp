// The driver: the usage run for any argument count but two, otherwise read,
// convert, report and write the batch file, in that order, so that nothing
// is written before both dimensions are known.
#include "convert/conversion_driver.h"

#include "convert/batch_file.h"
#include "convert/dimension_arguments.h"
#include "convert/point_conversion.h"
#include "runtime/argument_list.h"
#include "runtime/standard_channels.h"

ShortText WidthText;
ShortText HeightText;
int32_t WidthMm;
int32_t HeightMm;
int32_t WidthPt;
int32_t HeightPt;

__attribute__((noinline)) void RunConversion() {
    if (ArgumentCount() != 2) {
        WriteText(ConsoleOut, MakeShortText("so nich"), 0);
        EndLine(ConsoleOut);
        CheckIo();
        return;
    }
    const ShortText widthArgument = ArgumentText(1);
    const ShortText heightArgument = ArgumentText(2);
    WidthText = StripSuffix(widthArgument);
    HeightText = StripSuffix(heightArgument);
    WidthMm = TextToInteger(WidthText);
    HeightMm = TextToInteger(HeightText);
    WidthPt = MillimetresToPoints(WidthMm);
    HeightPt = MillimetresToPoints(HeightMm);

    WriteText(ConsoleOut, MakeShortText("Abmessungen =  "), 0);
    WriteText(ConsoleOut, WidthText, 0);
    WriteText(ConsoleOut, MakeShortText(" x "), 0);
    WriteText(ConsoleOut, HeightText, 0);
    EndLine(ConsoleOut);
    CheckIo();
    WriteText(ConsoleOut, MakeShortText("            => "), 0);
    WriteInteger(ConsoleOut, WidthPt, 0);
    WriteText(ConsoleOut, MakeShortText(" x "), 0);
    WriteInteger(ConsoleOut, HeightPt, 0);
    EndLine(ConsoleOut);
    CheckIo();
    WriteBatchFile(WidthPt, HeightPt);
}
