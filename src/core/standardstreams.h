#pragma once

// Standard input, output and error that the caller closed (`<&-`, `>&-`) are taken by the
// next descriptors the program opens: a socket, the event loop's own, a serial port. Printing
// would then go into them, and a script read from them. Call first thing in main(): each
// closed one is held by /dev/null opened the other way round, so reading standard input and
// writing the outputs fail (EBADF) as on a closed descriptor, and nothing else gets them.
void holdClosedStandardStreams();
