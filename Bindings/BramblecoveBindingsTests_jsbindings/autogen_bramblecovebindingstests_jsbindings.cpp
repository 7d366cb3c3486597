// Written by hand, not generated: the natives and function table of the module, expanded from
// the table of its header by Bindings/generated_natives.h.
#include "Bindings/BramblecoveBindingsTests_jsbindings/autogen_bramblecovebindingstests_jsbindings.h"

#include "Bindings/generated_natives.h"
#include "selftest/BramblecoveBindingsCUnitTests.h"

// Defines one native per table name from the address of the static member, so a name in
// BC_UNIT_TEST_FUNCTIONS that BramblecoveBindingsCUnitTests lacks fails to compile here.
#define BC_DEFINE_UNIT_TEST_NATIVE(name)                                                       \
  BC_DEFINE_GENERATED_NATIVE(js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_##name, \
                             &BramblecoveBindingsCUnitTests::name)
// The same table is expanded again below into the function table, so natives and table entries
// keep the same names and order.
BC_UNIT_TEST_FUNCTIONS(BC_DEFINE_UNIT_TEST_NATIVE)
#undef BC_DEFINE_UNIT_TEST_NATIVE

#define BC_UNIT_TEST_FUNCTION_SPEC(name)                                                       \
  BC_GENERATED_FUNCTION_SPEC(#name,                                                            \
                             js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_##name, \
                             ::script::binding::arityOf<&BramblecoveBindingsCUnitTests::name>()),
const JSFunctionSpec js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_functions[] = {
    BC_UNIT_TEST_FUNCTIONS(BC_UNIT_TEST_FUNCTION_SPEC) JS_FS_END};
#undef BC_UNIT_TEST_FUNCTION_SPEC

namespace {

// Refers to the finaliser before its definition further down; the declaration in the header makes
// that possible.
constexpr JSClassOps kUnitTestClassOps = script::binding::classOpsWithFinalizer(
    js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_finalize);
// Has static storage because the engine keeps the record's address for as long as the class is in
// use.
constexpr JSClass kUnitTestClass =
    script::binding::classRecord("BramblecoveBindingsCUnitTests", &kUnitTestClassOps);

}  // namespace

// Null until the registration below points it at kUnitTestClass.
const JSClass* jsb_BramblecoveBindingsCUnitTests_class = nullptr;
// Becomes null again if a later registration fails in JS_InitClass, because registerClass then
// returns null.
JSObject* jsb_BramblecoveBindingsCUnitTests_prototype = nullptr;

// Exists so that the static functions have a constructor object to sit on; each call returns false
// and creates nothing.
bool js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_constructor(JSContext* cx,
                                                                           unsigned argc,
                                                                           JS::Value* vp) {
  return script::binding::noInstances(cx, argc, vp);
}

// The class never has a native peer, so there is nothing to look up or delete.
void js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_finalize(JS::GCContext*, JSObject*) {
}

void js_register_bramblecovebindingstests_BramblecoveBindingsCUnitTests(JSContext* cx,
                                                                        JSObject* global) {
  jsb_BramblecoveBindingsCUnitTests_class = &kUnitTestClass;
  // The two null tables are the prototype's properties and methods: the whole function table goes
  // in the static slot, so scripts call the class itself, as in
  // BramblecoveBindingsCUnitTests.runAllTests().
  jsb_BramblecoveBindingsCUnitTests_prototype = script::binding::registerClass(
      cx, global, &kUnitTestClass,
      js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_constructor, nullptr, nullptr,
      js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_functions,
      script::typeIdOf<BramblecoveBindingsCUnitTests>());
}

void register_all_bramblecovebindingstests(JSContext* cx, JSObject* global) {
  js_register_bramblecovebindingstests_BramblecoveBindingsCUnitTests(cx, global);
}
