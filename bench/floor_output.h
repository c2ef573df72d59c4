/* What a conversion run of 210 by 297 mm writes: the two report lines and
   the batch line. Shared by the floor programs of both builds, which must
   write exactly what the tool writes. */
#pragma once

static const char Line1[] = "Abmessungen =  210 x 297\r\n";
static const char Line2[] = "            => 595 x 842\r\n";
static const char Batch[] =
    "c:\\\"program files\"\\gs\\gs8.00\\bin\\gswin32 -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite  "
    "-dDEVICEWIDTHPOINTS=595 -dDEVICEHEIGHTPOINTS=842 -sOutputFile=c:\\dokwan\\temp.pdf "
    "-c .setpdfwrite -f c:\\dokwan\\temp.ps";
