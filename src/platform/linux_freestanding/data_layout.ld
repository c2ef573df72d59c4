/* Where the zero-filled data of the freestanding Linux build lies: every
   page of it that a run writes costs the run a page fault, so the data that
   a run does not touch goes in front, and the variables that it writes
   start on a page of their own, behind it. Added to the default layout of
   the linker (INSERT); the products are compiled with -fdata-sections, so
   that each variable is an input section of its own. */
SECTIONS
{
  .mkkonv_seldom (NOLOAD) :
  {
    /* The stack that the fault filter moves to: only a stack overflow
       writes it. */
    *(.bss.FaultReserveStack)
    . = ALIGN(4096);
  }
}
INSERT BEFORE .bss;
