/*
 * Keeps one borrowed script engine pointer for the process.
 */
#include "platform/engine/script_engine_manager.h"

#include "platform/engine/event_log.h"

namespace engine {

ScriptEngineManager* ScriptEngineManager::getInstance() {
  static ScriptEngineManager* const manager = new ScriptEngineManager;
  return manager;
}

void ScriptEngineManager::setScriptEngine(script::ScriptHost* scriptEngine) {
  // The old engine is not deleted; its owner must clear the slot before destroying it.
  m_engine = scriptEngine;
  recordEvent(scriptEngine ? "script engine: set" : "script engine: cleared");
}

}  // namespace engine
