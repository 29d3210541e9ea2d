// Work on a detached thread of its own, for tasks nobody waits for.
#pragma once
#include <functional>
#include <string>

#include "core/hata.hpp"

namespace kavlen {

// Starts `is` on a detached thread of its own (an idle one is reused). An exception that
// leaves `is` ends only that task and is logged as "<ad>: <text>". When no thread can be had, "<ad> başlatılamadı: <text>" is logged
// and the text returned, so the caller can undo what was waiting for the task.
Sonuc<void> arkaPlandaCalistir(std::string ad, std::function<void()> is);

}  // namespace kavlen
