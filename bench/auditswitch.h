#pragma once

// The trail's switch, which only the audit benchmark's own build of records/audit.cpp has
// (MORVANE_AUDIT_SWITCH, bench/CMakeLists.txt): the program cannot turn its trail off.
namespace audit {

// While off, writes make and store no entries, and take no lock on the trail.
void setRecording(bool on);

} // namespace audit
