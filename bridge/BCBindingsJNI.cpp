#include "bridge/BCBindingsJNI.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "jnikit/call.h"

using namespace bc::jni;

namespace bc::jni {
namespace {

// getLocalizedString's texts: a Java String[] of the const char* texts of a va_list, read up to
// a null pointer and at most kMaxTexts of them. The list is read when the argument is made, so
// after the lookup: a failed lookup reads nothing.
struct TextList {
  static constexpr int kMaxTexts = 10;
  va_list* texts;
};

}  // namespace

// The array, and the String class it needs, are made before the key, and so deleted after it:
// the order in which the host call makes and deletes them.
template <>
struct JavaArg<TextList> {
  using Code = Join<Chars<'['>, StringCode>::type;
  using Java = jobjectArray;
  static constexpr std::size_t kRefs = 2;
  static constexpr bool kMadeFirst = true;
  template <class Frame>
  static jobjectArray toJava(JNIEnv* env, const TextList& list, Frame& frame, bool& failed) {
    if (failed) return nullptr;
    const char* texts[TextList::kMaxTexts];
    int count = 0;
    while (count < TextList::kMaxTexts) {
      const char* text = va_arg(*list.texts, const char*);
      if (!text) break;
      texts[count++] = text;
    }
    const jclass elementClass = frame.keep(env->FindClass("java/lang/String"));
    const jobjectArray array =
        elementClass ? frame.keep(env->NewObjectArray(count, elementClass, nullptr)) : nullptr;
    failed = !array;
    for (int i = 0; !failed && i < count; ++i) {
      const LocalRef<jstring> text(env, newJavaString(env, texts[i]));
      failed = !text.get();
      if (!failed) env->SetObjectArrayElement(array, i, text.get());
    }
    return array;
  }
};

}  // namespace bc::jni

namespace {

JavaVM* javaVM = nullptr;

// Holds the address of javaVM, not its value. The pointer is still null when this constant is
// initialised, so a copy of it would stay null, while the address shows whatever setJavaVM stores
// later.
const HostClass kHost{&javaVM, "com/tovik/bcframework/jni/BCBindings",
                      "Exception in BCBindingsJNI.", nullptr};

// The canvas height as a whole number: cut towards zero, held in the 32-bit signed range
// (NaN gives 0), and made a float again.
float wholeCanvasHeight(float height) {
  // NaN compares false with both limits below and would fall through to the integer cast, which is
  // undefined for it.
  if (std::isnan(height)) return 0.0f;
  // A double holds both 32-bit limits exactly. A float cannot hold 2147483647 and would round it
  // to 2147483648, blurring the upper comparison.
  const double value = height;
  std::int32_t whole;
  // The limits are tested before the cast because converting an out-of-range value to an integer
  // is undefined. 480.75 becomes 480, -3.9 becomes -3, and 3000000000 is held at 2147483647.
  if (value >= 2147483647.0)
    whole = std::numeric_limits<std::int32_t>::max();
  else if (value <= -2147483648.0)
    whole = std::numeric_limits<std::int32_t>::min();
  else
    whole = static_cast<std::int32_t>(value);
  // A float has 24 significant bits, so whole numbers beyond 16777216 may be rounded again here:
  // the upper limit 2147483647 comes back as 2147483648.0.
  return static_cast<float>(whole);
}

}  // namespace

void BCBindingsJNI::setJavaVM(JavaVM* vm) { javaVM = vm; }

// The operation column is turned into the string for the Java lookup, so renaming it in a row also
// changes which host method is called, while the member column affects only C++ callers.
// __VA_OPT__ drops the comma before the arguments when a row has no parameter kinds: getMoveCount
// passes nothing after its name, getMoveType passes its one int.
#define BC_DEFINE_JNI_MEMBER_Generated(F, operation, member, ...)                              \
  BC_JNI_RESULT(F) BCBindingsJNI::member(BC_PARAMS(BC_JNI_PARAM, __VA_ARGS__)) {               \
    using Family = family::F;                                                                  \
    return callStatic<Family>(kHost, nullptr, #operation __VA_OPT__(, ) BC_ARGS(__VA_ARGS__)); \
  }
// A HandWritten row expands to nothing here, yet the header still declares its member and the
// facade still calls it. Marking a row this way without writing its body below therefore leaves an
// undefined symbol at link time.
#define BC_DEFINE_JNI_MEMBER_HandWritten(...)
// Joins the definition column to the macro prefix to choose one of the two macros above. A word
// other than Generated or HandWritten names no macro, so a mistyped row does not compile.
#define BC_DEFINE_JNI_MEMBER(F, operation, member, definition, ...) \
  BC_CAT(BC_DEFINE_JNI_MEMBER_, definition)(F, operation, member __VA_OPT__(, ) __VA_ARGS__)
BC_HOST_OPERATIONS(BC_DEFINE_JNI_MEMBER)

float BCBindingsJNI::jniGetCanvasHeight() {
  // The default -1.0 of a failed lookup is a whole number already.
  return wholeCanvasHeight(callStatic<family::Float>(kHost, nullptr, "getCanvasHeight"));
}

// Written by hand because the argument list sent differs from the nine parameters received: every
// text goes through NullIfEmpty, and a JavaFalse that callers cannot set is inserted between the
// eighth text and the count.
void BCBindingsJNI::jniTrackCount(const std::string& a0, const std::string& a1,
                                  const std::string& a2, const std::string& a3,
                                  const std::string& a4, const std::string& a5,
                                  const std::string& a6, const std::string& a7, int count) {
  // JNI arguments are positional, so this order is part of the contract with the Java method:
  // eight texts, then the flag, then the count.
  callStatic<family::Void>(kHost, nullptr, "trackCount", NullIfEmpty{a0}, NullIfEmpty{a1},
                           NullIfEmpty{a2}, NullIfEmpty{a3}, NullIfEmpty{a4}, NullIfEmpty{a5},
                           NullIfEmpty{a6}, NullIfEmpty{a7}, JavaFalse{}, count);
}

// Follows the same pattern as jniTrackCount, but the id comes first and goes out unchanged, and
// the fixed JavaFalse is the last argument, after the five texts.
void BCBindingsJNI::jniTrackAssociate(long long id, const std::string& a0, const std::string& a1,
                                      const std::string& a2, const std::string& a3,
                                      const std::string& a4) {
  callStatic<family::Void>(kHost, nullptr, "trackAssociate", id, NullIfEmpty{a0}, NullIfEmpty{a1},
                           NullIfEmpty{a2}, NullIfEmpty{a3}, NullIfEmpty{a4}, JavaFalse{});
}

// Reads the texts through its own copy of the list, so the caller's list is not advanced and the
// caller still ends it with its own va_end.
std::string BCBindingsJNI::jniGetLocalizedString(const std::string& key, va_list texts) {
  // On some platforms va_list is an array type, and a parameter of that type decays to a pointer,
  // so &texts would have the wrong type. A member of a local struct keeps the real type and its
  // address can be taken. The destructor pairs va_copy with va_end on every way out, an exception
  // included.
  struct Copy {
    va_list list;
    ~Copy() { va_end(list); }
  } copy;
  // Must come straight after the declaration, since the destructor's va_end is valid only on a
  // list that va_copy has started.
  va_copy(copy.list, texts);
  // The copy is passed by address and stays alive until the result has been built, because its
  // destructor runs only after the return expression is evaluated.
  return callStatic<family::String>(kHost, nullptr, "getLocalizedString", key,
                                    TextList{&copy.list});
}
