// The loop of a synthesis worker process: it loads the voice data, says it is ready, then
// reads job frames from a descriptor and answers each with a result frame, until the
// service closes its end.
//
//   return RunSynthesisWorker(0, settings);   // in the worker's main
#pragma once

#include "service/audio/speech_synthesis.h"

namespace lirato::service {

// Serves jobs on fd (read and written); returns the process exit status: 0 when the
// service closed the connection, 1 when the voice data could not be loaded or the
// connection broke mid-frame.
int RunSynthesisWorker(int fd, const SynthesisSettings& settings);

}  // namespace lirato::service
