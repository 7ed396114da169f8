// The run object and the current run of each thread.
#include "run.h"

#include <atomic>

namespace tinker {

namespace run_detail {
thread_local Run* currentRun = nullptr;

Run& StandingRun() {
  thread_local Run standing;
  return standing;
}
}  // namespace run_detail

namespace {
std::atomic<int> g_runTableSlots{0};
}  // namespace

Run::Run() = default;

Run::Run(const RunHost& host) {
  context_.diagnostics = {host.diagnostics, host.diagnosticsContext};
  context_.output = {host.output, host.outputContext};
  context_.childOutput = host.childOutput;
  context_.cancelled = host.cancelled;
  context_.toolCommand = host.toolCommand;
  context_.consoleBreakEnd = host.consoleBreakEnd;
}

Run::~Run() {
  // Newest first: a table made later may refer to one made before it.
  while (!order_.empty()) {
    Entry& entry = tables_[order_.back()];
    order_.pop_back();
    entry.destroy(entry.table);
    entry.table = nullptr;
  }
}

void* Run::MakeTable(int slot, void* (*make)(), void (*destroy)(void*)) {
  // Made before the slot is taken: a table's constructor may make other tables.
  void* table = make();
  if (static_cast<size_t>(slot) >= tables_.size()) tables_.resize(static_cast<size_t>(slot) + 1);
  tables_[slot] = Entry{table, destroy};
  order_.push_back(slot);
  return table;
}

int NextTableSlot() { return g_runTableSlots.fetch_add(1); }

RunScope::RunScope(Run& run) : previous_(run_detail::currentRun) { run_detail::currentRun = &run; }

RunScope::~RunScope() { run_detail::currentRun = previous_; }

}  // namespace tinker
