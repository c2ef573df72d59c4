/* Where the zero-filled data of the freestanding Linux build lies: every
   page of it that a run writes costs the run a fault, so the data that a
   run leaves alone must not lie between the pages that it writes. In front
   go the fault filter's reserve stack, which only a stack overflow writes,
   the signal handler's alternate stack, which only a fault writes, and the
   heap's area, of which a run writes the first page; behind them, on a
   page of their own, the variables. Without this order the reserve
   stack lies among the variables, and a run writes two pages more, which
   cost it 0.8 to 1.5 % (interleaved runs against the tool with it). Added
   to the default layout of the linker (INSERT); the products are compiled
   with -fdata-sections, so that each variable is an input section of its
   own. */
SECTIONS
{
  .mkkonv_front (NOLOAD) :
  {
    *(.bss.FaultReserveStack)
    . = ALIGN(4096);
    *(.bss.AlternateSignalStack)
    . = ALIGN(4096);
    *(.bss.heapArea)
    . = ALIGN(4096);
  }
}
INSERT BEFORE .bss;

/* Each array is placed by the name of its section, which follows its own
   name: renamed, it would drop out of .mkkonv_front, back among the
   variables, and only the run's page count would show it. Here the link
   fails instead: a name that no object defines any more is an undefined
   symbol, and one whose section missed its line lies outside. The names
   are the arrays' own, which have external linkage for that reason, so
   the checks add no symbol to the binary. */
ASSERT(FaultReserveStack >= ADDR(.mkkonv_front)
       && FaultReserveStack < ADDR(.mkkonv_front) + SIZEOF(.mkkonv_front),
       "FaultReserveStack lies outside .mkkonv_front")
ASSERT(AlternateSignalStack >= ADDR(.mkkonv_front)
       && AlternateSignalStack < ADDR(.mkkonv_front) + SIZEOF(.mkkonv_front),
       "AlternateSignalStack lies outside .mkkonv_front")
ASSERT(heapArea >= ADDR(.mkkonv_front) && heapArea < ADDR(.mkkonv_front) + SIZEOF(.mkkonv_front),
       "heapArea lies outside .mkkonv_front")
