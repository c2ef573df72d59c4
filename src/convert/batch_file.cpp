// Writing konv.bat through BatchOut. A disk file has no flush hook, so the
// whole line (at most 214 bytes, less than the buffer) reaches the file in
// one write at the close.
#include "convert/batch_file.h"

TextChannel BatchOut;

namespace {
constexpr ShortText BatchFilePath = MakeShortText("c:\\dokwan\\konv.bat");
// The quotes enclose only the folder name with the blank; the command
// interpreter joins the whole word into the interpreter's path.
constexpr ShortText InterpreterFolder = MakeShortText("c:\\\"program files\"\\gs\\gs8.00\\bin\\");
constexpr ShortText InterpreterSwitches =
    MakeShortText("gswin32 -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite ");
constexpr ShortText WidthSwitch = MakeShortText(" -dDEVICEWIDTHPOINTS=");
constexpr ShortText HeightSwitch = MakeShortText(" -dDEVICEHEIGHTPOINTS=");
constexpr ShortText FileSwitches =
    MakeShortText(" -sOutputFile=c:\\dokwan\\temp.pdf -c .setpdfwrite -f c:\\dokwan\\temp.ps");
}  // namespace

__attribute__((noinline)) void WriteBatchFile(int32_t widthPt, int32_t heightPt) {
    AssignName(BatchOut, BatchFilePath);
    OpenForWriting(BatchOut);
    CheckIo();
    WriteText(BatchOut, InterpreterFolder, 0);
    WriteText(BatchOut, InterpreterSwitches, 0);
    WriteText(BatchOut, WidthSwitch, 0);
    WriteInteger(BatchOut, widthPt, 0);
    WriteText(BatchOut, HeightSwitch, 0);
    WriteInteger(BatchOut, heightPt, 0);
    WriteText(BatchOut, FileSwitches, 0);
    EndWrite(BatchOut);
    CheckIo();
    CloseChannel(BatchOut);
    CheckIo();
}
