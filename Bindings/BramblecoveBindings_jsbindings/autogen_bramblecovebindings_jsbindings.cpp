// Written by hand, not generated: the natives and function tables of the module, expanded from
// the tables of its header by Bindings/generated_natives.h.
#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"

#include <new>

#include "Bindings/generated_natives.h"
#include "bridge/BramblecoveBindingsC.h"
#include "bridge/MTRand.h"

using script::binding::NativeSite;

// ---- BramblecoveBindingsC ----

#define BC_DEFINE_ONE(name)                                                      \
  BC_DEFINE_GENERATED_NATIVE(js_bramblecovebindings_BramblecoveBindingsC_##name, \
                             &BramblecoveBindingsC::name)
// The picker goes into an unnamed namespace and the dispatcher outside it, because the header
// declares the native with external linkage. Commas inside a type's parentheses don't split it:
// void(std::string, std::string) reaches __VA_ARGS__ as one item, and the order of the items is
// the order of trial.
#define BC_DEFINE_OVERLOADED(name, ...)                                              \
  namespace {                                                                        \
  BC_DEFINE_OVERLOAD_PICKER(name##Overloads, BramblecoveBindingsC, name)             \
  }                                                                                  \
  BC_DEFINE_GENERATED_DISPATCHER(js_bramblecovebindings_BramblecoveBindingsC_##name, \
                                 name##Overloads, __VA_ARGS__)
// Has to stay above the function table, which needs the pickers made here:
// dispatchArity<name##Overloads, ...> names them.
BC_BRIDGE_FUNCTIONS(BC_DEFINE_ONE, BC_DEFINE_OVERLOADED)
#undef BC_DEFINE_ONE
#undef BC_DEFINE_OVERLOADED

#define BC_SPEC_ONE(name)                                                               \
  BC_GENERATED_FUNCTION_SPEC(#name, js_bramblecovebindings_BramblecoveBindingsC_##name, \
                             ::script::binding::arityOf<&BramblecoveBindingsC::name>()),
#define BC_SPEC_OVERLOADED(name, ...)                                                   \
  BC_GENERATED_FUNCTION_SPEC(#name, js_bramblecovebindings_BramblecoveBindingsC_##name, \
                             (::script::binding::dispatchArity<name##Overloads, __VA_ARGS__>())),
const JSFunctionSpec js_bramblecovebindings_BramblecoveBindingsC_functions[] = {
    BC_BRIDGE_FUNCTIONS(BC_SPEC_ONE, BC_SPEC_OVERLOADED) JS_FS_END};
#undef BC_SPEC_ONE
#undef BC_SPEC_OVERLOADED

namespace {

constexpr JSClassOps kBridgeClassOps =
    script::binding::classOpsWithFinalizer(js_bramblecovebindings_BramblecoveBindingsC_finalize);
// Keeps the address of kBridgeClassOps, so both records need static storage.
constexpr JSClass kBridgeClass =
    script::binding::classRecord("BramblecoveBindingsC", &kBridgeClassOps);

}  // namespace

const JSClass* jsb_BramblecoveBindingsC_class = nullptr;
JSObject* jsb_BramblecoveBindingsC_prototype = nullptr;

bool js_bramblecovebindings_BramblecoveBindingsC_constructor(JSContext* cx, unsigned argc,
                                                             JS::Value* vp) {
  return script::binding::noInstances(cx, argc, vp);
}

// Runs during garbage collection, so it must not run script or create engine objects.
void js_bramblecovebindings_BramblecoveBindingsC_finalize(JS::GCContext*, JSObject* obj) {
  script::finalizeMapped(obj);
}

void js_register_bramblecovebindings_BramblecoveBindingsC(JSContext* cx, JSObject* global) {
  jsb_BramblecoveBindingsC_class = &kBridgeClass;
  // All functions are passed as static ones and the prototype gets none, the reverse of what
  // MTRand does below.
  jsb_BramblecoveBindingsC_prototype = script::binding::registerClass(
      cx, global, &kBridgeClass, js_bramblecovebindings_BramblecoveBindingsC_constructor, nullptr,
      nullptr, js_bramblecovebindings_BramblecoveBindingsC_functions,
      script::typeIdOf<BramblecoveBindingsC>());
}

// ---- MTRand ----

namespace {

constexpr JSClassOps kMTRandClassOps =
    script::binding::classOpsWithFinalizer(js_bramblecovebindings_MTRand_finalize);
// The address of this record is also the identity test in tie, which accepts only objects created
// with it.
constexpr JSClass kMTRandClass = script::binding::classRecord("MTRand", &kMTRandClassOps);

// Holds only the terminator, so the prototype gets no accessors; an entry added here must stay
// before JS_PS_END.
const JSPropertySpec kMTRandProperties[] = {JS_PS_END};
// The last number of an entry is just the function's length as script sees it. The exact count for
// rand, init and seed is checked in generatorForMethod; ctor ignores its arguments.
const JSFunctionSpec kMTRandMethods[] = {
    BC_GENERATED_FUNCTION_SPEC("rand", js_bramblecovebindings_MTRand_rand, 0),
    BC_GENERATED_FUNCTION_SPEC("init", js_bramblecovebindings_MTRand_init, 1),
    BC_GENERATED_FUNCTION_SPEC("seed", js_bramblecovebindings_MTRand_seed, 1),
    BC_GENERATED_FUNCTION_SPEC("ctor", js_bramblecovebindings_MTRand_ctor, 0), JS_FS_END};

// Goes with each mapping as its deleter. The void pointer must have started as an MTRand*, or the
// cast back is wrong.
void deleteGenerator(void* native) { delete static_cast<MTRand*>(native); }

// A primitive or missing `this` goes through computeThis, which boxes a primitive and turns
// undefined or null into the global object. Null means that this step failed, usually with an
// exception pending.
JSObject* thisObject(JSContext* cx, const JS::CallArgs& args) {
  if (args.thisv().isObject()) return &args.thisv().toObject();
  JS::RootedObject self(cx);
  if (!args.computeThis(cx, &self)) return nullptr;
  return self;
}

// Accepts null, so callers can pass on the result of thisObject unchecked; an object without a
// mapping also gives null.
MTRand* generatorOf(JSObject* object) {
  script::ObjectMapping* mapping = object ? script::findMappingByObject(object) : nullptr;
  return mapping ? static_cast<MTRand*>(mapping->native) : nullptr;
}

// The steps that rand, seed and init share: the generator of `self`, then the exact count.
MTRand* generatorForMethod(JSContext* cx, const JS::CallArgs& args, JSObject* self, unsigned count,
                           const NativeSite& site) {
  MTRand* generator = generatorOf(self);
  if (!generator) {
    // If thisObject failed with an exception, that one stays pending, because logAndReport reports
    // only when none is.
    script::binding::logAndReport(cx, site, "Invalid Native Object");
    return nullptr;
  }
  // Extra arguments are refused too: seed(1, 2) fails with the counts 2 and 1 in its message.
  // Passing this check is what lets reseed read args[0].
  if (args.length() != count) {
    JS_ReportErrorUTF8(cx, "Unexpected number of arguments: %d (Expected(min): %d)",
                       static_cast<int>(args.length()), static_cast<int>(count));
    return nullptr;
  }
  return generator;
}

// The member function is a template argument, so seed and init share these steps and differ only
// in the call at the end.
template <void (MTRand::*Reseed)(unsigned int)>
bool reseed(JSContext* cx, const JS::CallArgs& args, const NativeSite& site) {
  // Rooted because the conversion below can run script and so trigger a collection, and `self` is
  // needed again afterwards.
  JS::RootedObject self(cx, thisObject(cx, args));
  // Only a check: the pointer it finds is dropped on purpose and looked up again after the
  // conversion.
  if (!generatorForMethod(cx, args, self, 1, site)) return false;
  unsigned int seed;
  if (!script::jsvalToUint32(cx, args[0], &seed)) {
    script::binding::logAndReport(cx, site, "Error processing arguments");
    return false;
  }
  // The conversion may have run script that tied `self` to another generator (ctor) and
  // deleted the one found above: the seed goes to the generator it holds now.
  MTRand* generator = generatorOf(self);
  if (!generator) {
    script::binding::logAndReport(cx, site, "Invalid Native Object");
    return false;
  }
  (generator->*Reseed)(seed);
  args.rval().setUndefined();
  return true;
}

// The constructor: it builds its own object, called with new or as a plain function.
bool construct(JSContext* cx, const JS::CallArgs& args) {
  const unsigned argc = args.length();
  unsigned int seed = MTRand::kDefaultSeed;
  // The count is tested first, so args[0] is converted only when it is the sole argument. MTRand()
  // keeps kDefaultSeed, MTRand(7) uses 7, and MTRand(1, 2) or a value that can't be converted
  // raises the error.
  if (argc > 1 || (argc == 1 && !script::jsvalToUint32(cx, args[0], &seed))) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments");
    return false;
  }
  JSObject* object = nullptr;
  // The record is the one registerClass stored through addType; without it no generator is
  // allocated and the result is null.
  script::TypeRecord* type = script::findType(script::typeIdOf<MTRand>());
  MTRand* generator = type ? new (std::nothrow) MTRand(seed) : nullptr;
  if (generator) {
    JS::RootedObject proto(cx, type->proto);
    object = JS_NewObjectWithGivenProto(cx, type->jsClass, proto);
    if (object) {
      // From here on the mapping holds the generator together with its deleter, so this function
      // must not delete it any more.
      script::addMapping(generator, object, deleteGenerator);
    } else {
      // No mapping exists yet, so nothing else would free the generator. The exception is cleared
      // because the function goes on to return true.
      delete generator;
      JS_ClearPendingException(cx);
    }
  }
  args.rval().setObjectOrNull(object);
  return true;
}

// Ties `this` to a new default generator. An object that already has one gets the new one in
// its place (the old one is deleted; a rooted peer stays rooted); objects of other classes are
// refused, since no finaliser of theirs would ever delete a generator.
bool tie(JSContext* cx, const JS::CallArgs& args) {
  // Set first, so that each of the returns below gives script undefined.
  args.rval().setUndefined();
  JS::RootedObject self(cx, thisObject(cx, args));
  // Compares the class record, not the prototype chain: Object.create(MTRand.prototype) makes a
  // plain object, which is refused without an error.
  if (!self || JS::GetClass(self) != &kMTRandClass) {
    JS_ClearPendingException(cx);
    return true;
  }
  MTRand* generator = new (std::nothrow) MTRand();
  if (!generator) return true;
  if (script::ObjectMapping* mapping = script::findMappingByObject(self)) {
    void* old = mapping->native;
    // The mapping is switched before the old generator is deleted, so it never points at freed
    // memory.
    script::rebindNative(mapping, generator);
    deleteGenerator(old);
  } else {
    script::addMapping(generator, self, deleteGenerator);
  }
  return true;
}

}  // namespace

const JSClass* jsb_MTRand_class = nullptr;
JSObject* jsb_MTRand_prototype = nullptr;

bool js_bramblecovebindings_MTRand_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return script::binding::guardNative(cx,
                                      [&] { return construct(cx, JS::CallArgsFromVp(argc, vp)); });
}

bool js_bramblecovebindings_MTRand_rand(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Taken outside the lambda, since __func__ inside it would name the lambda's call operator
  // instead of this native.
  const NativeSite site{__FILE__, __LINE__, __func__};
  return script::binding::guardNative(cx, [&] {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The count of 0 means that rand(1) is an error, although a plain script function would ignore
    // the extra argument.
    MTRand* generator = generatorForMethod(cx, args, thisObject(cx, args), 0, site);
    if (!generator) return false;
    args.rval().set(script::uint32ToJsval(generator->rand()));
    return true;
  });
}

bool js_bramblecovebindings_MTRand_seed(JSContext* cx, unsigned argc, JS::Value* vp) {
  const NativeSite site{__FILE__, __LINE__, __func__};
  return script::binding::guardNative(
      cx, [&] { return reseed<&MTRand::seed>(cx, JS::CallArgsFromVp(argc, vp), site); });
}

bool js_bramblecovebindings_MTRand_init(JSContext* cx, unsigned argc, JS::Value* vp) {
  const NativeSite site{__FILE__, __LINE__, __func__};
  return script::binding::guardNative(
      cx, [&] { return reseed<&MTRand::init>(cx, JS::CallArgsFromVp(argc, vp), site); });
}

bool js_bramblecovebindings_MTRand_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return script::binding::guardNative(cx, [&] { return tie(cx, JS::CallArgsFromVp(argc, vp)); });
}

void js_bramblecovebindings_MTRand_finalize(JS::GCContext*, JSObject* obj) {
  script::finalizeMapped(obj);
}

void js_register_bramblecovebindings_MTRand(JSContext* cx, JSObject* global) {
  jsb_MTRand_class = &kMTRandClass;
  // The methods go in the prototype slot, so they are reached through an instance, and the type id
  // stored here is what construct later looks up.
  jsb_MTRand_prototype = script::binding::registerClass(
      cx, global, &kMTRandClass, js_bramblecovebindings_MTRand_constructor, kMTRandProperties,
      kMTRandMethods, nullptr, script::typeIdOf<MTRand>());
}

void register_all_bramblecovebindings(JSContext* cx, JSObject* global) {
  js_register_bramblecovebindings_MTRand(cx, global);
  js_register_bramblecovebindings_BramblecoveBindingsC(cx, global);
}
