// Written by hand, not generated: these templates generate the modules' script natives.
//
// The generated-native convention of the script bindings, as templates: a module's natives are
// rows, each a script name with one operation or with its overloads in trial order, and
// everything else follows from the C++ types of the operations.
//
// - Argument forms come from the parameter types: std::string S, int I, unsigned U, bool B,
//   long long L (Form below, on the script host's conversions).
// - Result forms come from the return type: text (null for ""), integer, 64-bit text, boolean,
//   number, undefined for void, and for a pointer the registry's script peer (ResultForm).
// - nargs, the smallest count a function accepts, is the least arity of its operations.
// - One operation makes a single-signature native: the exact count check ("Unexpected number of
//   arguments: %d", no log line), every argument converted even after a failure, then on failure
//   the location line, "Error processing arguments" and a report unless an exception is pending.
// - Several make an overload dispatcher: the overloads whose arity is argc are tried in order,
//   each giving up at its first failed conversion; no match reports the count message.
//
// Use, in a module's autogen source file (the location line prints __FILE__ and __LINE__ of the
// place where the natives are defined, so the macros must expand there; each #define below goes
// on over its lines with backslashes):
//
//   #define MY_NATIVES(ONE, OVERLOADED)
//     ONE(getUserId)
//     OVERLOADED(isGameWon, bool(long long), bool())
//   #define DEFINE_ONE(name)
//     BC_DEFINE_GENERATED_NATIVE(js_mymodule_Facade_##name, &Facade::name)
//   #define DEFINE_OVERLOADED(name, ...)
//     namespace { BC_DEFINE_OVERLOAD_PICKER(name##Overloads, Facade, name) }
//     BC_DEFINE_GENERATED_DISPATCHER(js_mymodule_Facade_##name, name##Overloads, __VA_ARGS__)
//   MY_NATIVES(DEFINE_ONE, DEFINE_OVERLOADED)
//   #define SPEC_ONE(name)
//     BC_GENERATED_FUNCTION_SPEC(#name, js_mymodule_Facade_##name,
//                                ::script::binding::arityOf<&Facade::name>()),
//   #define SPEC_OVERLOADED(name, ...)
//     BC_GENERATED_FUNCTION_SPEC(#name, js_mymodule_Facade_##name,
//                                (::script::binding::dispatchArity<name##Overloads,
//                                __VA_ARGS__>())),
//   const JSFunctionSpec kFunctions[] = {MY_NATIVES(SPEC_ONE, SPEC_OVERLOADED) JS_FS_END};
//
// then make the class record with classOpsWithFinalizer and classRecord, and register the class
// with registerClass (its constructor: noInstances for a class of static functions).
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/engine/log.h"
#include "platform/script/conversions.h"
#include "platform/script/engine.h"
#include "platform/script/registry.h"

// Defines `bool name(JSContext*, unsigned, JS::Value*)` for a row with one operation.
#define BC_DEFINE_GENERATED_NATIVE(name, operation)                                    \
  bool name(JSContext* cx, unsigned argc, JS::Value* vp) {                             \
    return ::script::binding::generatedNative<operation>(cx, argc, vp,                 \
                                                         {__FILE__, __LINE__, #name}); \
  }

// Defines Picker, which names each operation `Class::method` by its function type:
// Picker::pick<bool()>() is &Class::method as a bool (*)().
#define BC_DEFINE_OVERLOAD_PICKER(Picker, Class, method) \
  struct Picker {                                        \
    template <class F>                                   \
    static constexpr F* pick() {                         \
      return &Class::method;                             \
    }                                                    \
  };

// Defines `bool name(JSContext*, unsigned, JS::Value*)` for a row with overloads: the ones that
// Picker names by the function types given, in the order given.
#define BC_DEFINE_GENERATED_DISPATCHER(name, Picker, ...)                                 \
  bool name(JSContext* cx, unsigned argc, JS::Value* vp) {                                \
    return ::script::binding::dispatch<Picker, __VA_ARGS__>(cx, argc, vp,                 \
                                                            {__FILE__, __LINE__, #name}); \
  }

// The static-function entry of a generated native: enumerable and permanent (writable, and not
// deletable), as every generated function is.
#define BC_GENERATED_FUNCTION_SPEC(scriptName, native, nargs) \
  JS_FN(scriptName, native, nargs, JSPROP_ENUMERATE | JSPROP_PERMANENT)

namespace script::binding {

// Where a native logs from: the module's source file, the line of its check, its full name.
struct NativeSite {
  const char* file;
  int line;
  const char* name;
};

void logError(const NativeSite& site, const char* message);
// The location line and the message in the log, then the message reported unless an exception
// is already pending.
void logAndReport(JSContext* cx, const NativeSite& site, const char* message);
// "Unexpected number of arguments: %d".
void reportArgumentCount(JSContext* cx, unsigned argc);

// From inside a catch handler: the exception being handled becomes the script's error. An
// allocation failure (a huge text, say) is the engine's own out-of-memory report; anything else
// a script error with the exception's text.
void reportNativeFailure(JSContext* cx) noexcept;

// Runs a native's body so that no C++ exception unwinds into the engine's frames.
template <class Body>
bool guardNative(JSContext* cx, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    reportNativeFailure(cx);
    return false;
  }
}

template <class T>
struct Form;
template <>
struct Form<std::string> {
  static bool convert(JSContext* cx, JS::HandleValue v, std::string* out) {
    return jsvalToStdString(cx, v, out);
  }
};
template <>
struct Form<int> {
  static bool convert(JSContext* cx, JS::HandleValue v, int* out) {
    return jsvalToInt32(cx, v, out);
  }
};
template <>
struct Form<unsigned int> {
  static bool convert(JSContext* cx, JS::HandleValue v, unsigned int* out) {
    return jsvalToUint32(cx, v, out);
  }
};
template <>
struct Form<bool> {
  static bool convert(JSContext* cx, JS::HandleValue v, bool* out) {
    return jsvalToBool(cx, v, out);
  }
};
template <>
struct Form<long long> {
  static bool convert(JSContext* cx, JS::HandleValue v, long long* out) {
    return jsvalToLongLong(cx, v, out);
  }
};

template <class R>
struct ResultForm;
template <>
struct ResultForm<std::string> {
  static JS::Value make(JSContext* cx, const std::string& text) {
    return stdStringToJsval(cx, text);
  }
};
template <>
struct ResultForm<int> {
  static JS::Value make(JSContext*, int value) { return JS::Int32Value(value); }
};
template <>
struct ResultForm<long long> {
  static JS::Value make(JSContext* cx, long long value) { return longLongToJsval(cx, value); }
};
template <>
struct ResultForm<bool> {
  static JS::Value make(JSContext*, bool value) { return JS::BooleanValue(value); }
};
template <>
struct ResultForm<float> {
  static JS::Value make(JSContext*, float value) { return floatToJsval(value); }
};
// A native object handed to scripts: the registry's peer, rooted until the host's clean-up,
// which also deletes the object. Null for a null pointer or when no peer can be had.
template <class T>
struct ResultForm<T*> {
  static JS::Value make(JSContext* cx, T* native) {
    if (!native) return JS::NullValue();
    JSObject* peer = getOrCreatePeer(cx, native);
    if (!peer) {
      if (!findMappingByNative(native)) delete native;
      return JS::NullValue();
    }
    return JS::ObjectValue(*peer);
  }
};

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Values = std::tuple<std::decay_t<A>...>;
  static constexpr unsigned arity = sizeof...(A);
};

template <auto... Operations>
constexpr unsigned minArity() {
  unsigned least = ~0u;
  ((least = Signature<decltype(Operations)>::arity < least ? Signature<decltype(Operations)>::arity
                                                           : least),
   ...);
  return least;
}

template <auto Operation>
void callAndSetResult(JSContext* cx, const JS::CallArgs& args,
                      typename Signature<decltype(Operation)>::Values& values) {
  using Result = typename Signature<decltype(Operation)>::Result;
  if constexpr (std::is_void_v<Result>) {
    std::apply(Operation, std::move(values));
    args.rval().setUndefined();
  } else {
    Result result = std::apply(Operation, std::move(values));
    args.rval().set(ResultForm<Result>::make(cx, result));
  }
}

// Converts every argument, also after a failure. The first failure's exception is kept aside
// while the rest convert (no script runs with an exception pending) and is the one left pending.
template <class Values, std::size_t... I>
bool convertAll(JSContext* cx, const JS::CallArgs& args, Values& values,
                std::index_sequence<I...>) {
  bool ok = true;
  JS::RootedValue firstError(cx);
  bool held = false;
  auto one = [&](JS::HandleValue value, auto* out) {
    using T = std::remove_pointer_t<decltype(out)>;
    if (Form<T>::convert(cx, value, out)) return;
    ok = false;
    if (JS_IsExceptionPending(cx)) {
      if (!held) held = JS_GetPendingException(cx, &firstError);
      JS_ClearPendingException(cx);
    }
  };
  (one(args[I], &std::get<I>(values)), ...);
  if (held) JS_SetPendingException(cx, firstError);
  return ok;
}

// Converts one by one and stops at the first failure, clearing what it raised: the dispatcher
// goes on to the next overload.
template <class Values, std::size_t... I>
bool convertUntilFailure(JSContext* cx, const JS::CallArgs& args, Values& values,
                         std::index_sequence<I...>) {
  bool ok =
      (Form<std::tuple_element_t<I, Values>>::convert(cx, args[I], &std::get<I>(values)) && ...);
  if (!ok) JS_ClearPendingException(cx);
  return ok;
}

template <auto Operation>
bool singleSignature(JSContext* cx, unsigned argc, JS::Value* vp, const NativeSite& site) {
  using S = Signature<decltype(Operation)>;
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (argc != S::arity) {
    reportArgumentCount(cx, argc);
    return false;
  }
  typename S::Values values;
  if constexpr (S::arity > 0) {
    if (!convertAll(cx, args, values, std::make_index_sequence<S::arity>())) {
      logAndReport(cx, site, "Error processing arguments");
      return false;
    }
  }
  callAndSetResult<Operation>(cx, args, values);
  return true;
}

template <auto Operation>
bool tryOverload(JSContext* cx, const JS::CallArgs& args) {
  using S = Signature<decltype(Operation)>;
  if (args.length() != S::arity) return false;
  typename S::Values values;
  if (!convertUntilFailure(cx, args, values, std::make_index_sequence<S::arity>())) return false;
  callAndSetResult<Operation>(cx, args, values);
  return true;
}

template <auto... Operations>
bool generatedNative(JSContext* cx, unsigned argc, JS::Value* vp, const NativeSite& site) {
  return guardNative(cx, [&] {
    if constexpr (sizeof...(Operations) == 1) {
      return singleSignature<Operations...>(cx, argc, vp, site);
    } else {
      JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
      if ((tryOverload<Operations>(cx, args) || ...)) return true;
      reportArgumentCount(cx, argc);
      return false;
    }
  });
}

template <class Picker, class... F>
bool dispatch(JSContext* cx, unsigned argc, JS::Value* vp, const NativeSite& site) {
  return generatedNative<Picker::template pick<F>()...>(cx, argc, vp, site);
}

// nargs of a row: the least arity of its operation or overloads.
template <auto Operation>
constexpr unsigned arityOf() {
  return minArity<Operation>();
}
template <class Picker, class... F>
constexpr unsigned dispatchArity() {
  return minArity<Picker::template pick<F>()...>();
}

// The constructor of a class without instances: fails without a message.
bool noInstances(JSContext* cx, unsigned argc, JS::Value* vp);

// A class record: the given name, two reserved slots, the default hooks and the finaliser.
// Records are made once per class and live for the process.
constexpr JSClassOps classOpsWithFinalizer(JSFinalizeOp finalize) {
  JSClassOps ops{};
  ops.finalize = finalize;
  return ops;
}
constexpr JSClass classRecord(const char* name, const JSClassOps* ops) {
  // Finalisers use the registry, which belongs to the script thread: never in the background.
  return JSClass{name, JSCLASS_HAS_RESERVED_SLOTS(2) | JSCLASS_FOREGROUND_FINALIZE, ops};
}

// The registration steps of a generated class on `global`: JS_InitClass without parent
// prototype and with 0 constructor arguments, the global property made exactly enumerable and
// read-only (deletable, since not permanent), and the type record added unless one is there.
// Returns the prototype (null when the class could not be made).
JSObject* registerClass(JSContext* cx, JSObject* global, const JSClass* jsClass,
                        JSNative constructor, const JSPropertySpec* properties,
                        const JSFunctionSpec* functions, const JSFunctionSpec* staticFunctions,
                        std::uint32_t typeId);

}  // namespace script::binding
