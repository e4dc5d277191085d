// Standard input, output and error kept open for the process's life.
#pragma once

namespace kivo {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the toolkit opens
// later (the display's connection, a script) takes such a number and gets console text written into it.
void KeepStandardStreamsOpen();

} // namespace kivo
