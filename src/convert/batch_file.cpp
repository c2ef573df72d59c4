// Writing konv.bat through BatchOut. A disk file has no flush hook, so the
// whole line (at most 214 bytes, less than the buffer) reaches the file in
// one write at the close.
#include "convert/batch_file.h"

TextChannel BatchOut;

namespace {
constexpr char BatchFilePath[] = "c:\\dokwan\\konv.bat";
// The quotes enclose only the folder name with the blank; the command
// interpreter joins the whole word into the interpreter's path.
constexpr char InterpreterFolder[] = "c:\\\"program files\"\\gs\\gs8.00\\bin\\";
constexpr char InterpreterSwitches[] = "gswin32 -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite ";
constexpr char WidthSwitch[] = " -dDEVICEWIDTHPOINTS=";
constexpr char HeightSwitch[] = " -dDEVICEHEIGHTPOINTS=";
// Fixed text, the interpreter's version folder and ".setpdfwrite" included,
// though newer interpreters have neither: the machines that run konv.bat
// have that interpreter, and the line is compared byte for byte.
constexpr char FileSwitches[] =
    " -sOutputFile=c:\\dokwan\\temp.pdf -c .setpdfwrite -f c:\\dokwan\\temp.ps";
}  // namespace

__attribute__((noinline)) void WriteBatchFile(int32_t widthPt, int32_t heightPt) {
    AssignName(BatchOut, MakeShortText(BatchFilePath));
    OpenForWriting(BatchOut);
    CheckIo();
    WriteText(BatchOut, MakeShortText(InterpreterFolder), 0);
    WriteText(BatchOut, MakeShortText(InterpreterSwitches), 0);
    WriteText(BatchOut, MakeShortText(WidthSwitch), 0);
    WriteInteger(BatchOut, widthPt, 0);
    WriteText(BatchOut, MakeShortText(HeightSwitch), 0);
    WriteInteger(BatchOut, heightPt, 0);
    WriteText(BatchOut, MakeShortText(FileSwitches), 0);
    // The statement ends without a line end: konv.bat is the one line and
    // nothing after it, byte for byte what the scripts that run it expect.
    EndWrite(BatchOut);
    CheckIo();
    CloseChannel(BatchOut);
    CheckIo();
}
