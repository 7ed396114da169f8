// Fuzz target bodies and their replay. A body takes any bytes and must come back, whatever they
// are, without a crash, a hang, a sanitizer report or a leak; it answers 0. Built for fuzzing
// (PF_FUZZ, Fuzz.cmake) each body is a fuzzer program of its own; in every test build its folder
// of inputs is replayed by an ordinary test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pftest {

using FuzzBody = int (*)(const uint8_t* data, size_t size);

// Runs `body` on every file of `folder`/corpus (the seed inputs) and `folder`/findings (every
// input that ever made the target fail); answers the files it ran, in name order.
std::vector<std::string> ReplayFuzzFolder(const std::string& folder, FuzzBody body);

}  // namespace pftest
