// The stages of the pipeline, each in a file of its own under stages/:
// adding one is that file and its factory declared here. Commands make the
// stages their options name and hand them to features::Run in order.
#ifndef MIFKIT_FEATURES_STAGES_H
#define MIFKIT_FEATURES_STAGES_H

#include "pipeline.h"

#include <memory>

namespace features {

// Passes the first count features on, then stops the run (Outcome::Stopped).
std::unique_ptr<Stage> MakeLimit(long long count);

} // namespace features

#endif
