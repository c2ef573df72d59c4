"""The driver behind the tool's own start-up (fault_driver stack): start-up
enters it on the stack that compiled code expects, so that a local aligned
to 16 bytes lies at a multiple of 16, in the builds without and with the C
library (sanitizers) alike."""


def test_the_driver_gets_an_aligned_stack(runner, driver):
    r = runner.run(program=driver, args=["stack"])
    assert (r.status, r.stdout, r.stderr) == (0, b"aligned local at 16n + 0\r\n", b"")
