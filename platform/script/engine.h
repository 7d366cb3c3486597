// The one header through which our code includes SpiderMonkey 102.
#pragma once

#include <js-config.h>

// The cross build must read the armhf js-config.h: the amd64 one lays values out for 64-bit
// words, and the engine would then read every value wrongly without any other sign.
#if defined(__arm__) && !defined(JS_NUNBOX32)
#error "armhf build with the host's js-config.h: point the include path at the armhf sysroot"
#endif

#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/CallAndConstruct.h>
#include <js/CharacterEncoding.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/GCVector.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/Promise.h>
#include <js/PropertySpec.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/String.h>
