// The crash reporter: once Java calls setupNativeCrashDetection(dir), each of seven fatal signals
// leaves <dir>/crash.report (and "PBCNative" log lines) and is then handed to the action that
// was in force before. Set-up prepares everything the handler needs; the handler's call chain
// (marked "Runs in signal context") takes no lock, never allocates and writes with write(2).
#pragma once

#include <jni.h>
#include <signal.h>
#include <stddef.h>

#include "crash/maps.h"
#include "crash/unwind.h"

extern "C" {

// Runs in signal context.
const char* signalName(int signal);
const char* signalCodeName(int signal, int code);
BC_EXPORT unsigned q71strHashCat(unsigned hash, const char* text);
void dumpThreadInfo(const char* tag, int pid, int tid);
unsigned printBacktrace(const ptrace_context* context, const char* tag, const char* libraryName,
                        const unwound_frame* frames, size_t count);
void HandleCrash(unsigned crashHash);

#if defined(__arm__)
// Set-up. No C++ exception may reach the JVM, and none can arise: below these are only C
// interfaces (the system, JNI's function table, the log) and the reporter's own noexcept set-up.
BC_EXPORT void setupCrashReporting(JNIEnv* env, jobject object, jstring crashDirectory) noexcept;
JNIEXPORT void JNICALL Java_com_tovik_pellmora_app_PBCApplication_setupNativeCrashDetection(
    JNIEnv* env, jobject object, jstring crashDirectory) noexcept;
// Runs in signal context.
void crashSignalHandler(int signal, siginfo_t* info, void* context);
BC_EXPORT unsigned AndroidPrintSignalStack(const char* tag, const char* libraryName, int signal,
                                           siginfo_t* info, void* context);

// The call-stack exports (crash/callstack_arm.cpp).
int backtrace(unsigned* frames, int skip, int max);

// Entry n: the action in force for signal n before set-up installed the reporter's.
extern struct sigaction previousSignalActions[32];
#endif

}  // extern "C"

#if defined(__arm__)
namespace Q71::Core {
BC_EXPORT int PlatformCallstackGetCurrent(unsigned int* frames, unsigned int max);
}  // namespace Q71::Core
#endif

namespace crash {

// The tag of every log line, and the file name by which our frames are recognised.
constexpr const char* kLogTag = "PBCNative";
extern const char* const kLibraryFileName;

// The most frames a report unwinds and prints.
constexpr size_t kMaxFrames = 10;

// The text every report appends to; its whole content is what the crash file receives.
// It has a fixed capacity: a dump that would outgrow it keeps its beginning.
const char* crashDumpText();
size_t crashDumpSize();
// Runs in signal context.
void appendToDump(const char* text) noexcept;
void appendToDump(const char* text, size_t length) noexcept;

// Where HandleCrash writes: <directory>/crash.report. Null, or a directory too long for a
// path, leaves no crash file (the reports still go to the log). Not for signal context.
void setCrashDirectory(const char* directory) noexcept;
// Runs in signal context. The crash file's path, or null when there is none.
const char* crashFilePath();
// Runs in signal context. Replaces the crash file's content with `size` bytes of `text`. Nothing
// happens when there is no crash file or it cannot be opened; a failed write ends the writing.
void writeCrashFile(const char* text, size_t size);

// Runs in signal context. The report's signal line, for a handled signal and its information.
void writeSignalLine(const char* tag, int signal, const siginfo_t* info);

// Runs in signal context. Whether an instruction causes the signal, which then carries the
// address of the fault: SIGILL, SIGBUS, SIGFPE and SIGSEGV.
bool isFaultSignal(int signal);

}  // namespace crash
