// Whole crashes in child processes (32-bit ARM). The parent forks; the child sets the reporter
// up through a JNI environment of our own (GetStringUTFChars and ReleaseStringUTFChars only),
// installs the "previous" action the case asks for and crashes. The parent then checks how the
// child ended, its log and the crash file.
#pragma once

#include <signal.h>

#include <functional>
#include <string>
#include <vector>

namespace crashtest {

// The action installed before the reporter, for the handed-over signals.
enum class Previous { SigInfo, Plain, Default, Ignore };

// The previous handlers end the child with these codes (after writing a line to stderr).
constexpr int kExitSigInfo = 42;
constexpr int kExitPlain = 43;
constexpr int kExitDone = 44;  // the child's body returned

struct ChildOptions {
  Previous previous = Previous::SigInfo;
  const char* fingerprint = nullptr;  // null: the property stays empty
  bool nullDirectory = false;
  int setups = 1;
  const char* existingReport = nullptr;  // a crash file already there before set-up
};

struct ChildResult {
  int status = 0;      // as waitpid gives it
  std::string report;  // <dir>/crash.report, "" when missing
  bool reportExists = false;
  std::string log;  // the child's stderr
  std::string directory;
  int pid = 0;
};

ChildResult runChild(const std::function<void()>& body, const ChildOptions& options = {});

bool exitedWith(const ChildResult& result, int code);
// How the child ended, its log and its crash file, for a failure message.
std::string describe(const ChildResult& result);

std::vector<std::string> lines(const std::string& text);

}  // namespace crashtest
