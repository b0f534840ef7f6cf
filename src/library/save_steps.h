#pragma once
#include <functional>

namespace kolmo {

// The steps of a library write after which the old or the new file must be whole on disk.
enum class SaveStep {
    TempWritten,       // the new bytes are in the temporary file
    TempFlushed,       // ... and flushed to disk
    Validated,         // the candidate passed validation
    CandidateFlushed,  // the candidate was flushed again before the swap
    BackedUp,          // the old file has its backup
    Renamed,           // the candidate took the library's place
};

// Observer of finished steps. Tests install one that throws to cut a save short at any step;
// the chain then behaves as for a real failure there.
void set_save_step_observer(std::function<void(SaveStep)> observer);
void _save_step_done(SaveStep step);

} // namespace kolmo
