// The engine's slot for the script engine that drives scenes from scripts.
#pragma once

namespace script {
class ScriptHost;
}

namespace engine {

class ScriptEngineManager {
 public:
  static ScriptEngineManager* getInstance();

  // The manager does not own the engine.
  void setScriptEngine(script::ScriptHost* scriptEngine);
  script::ScriptHost* getScriptEngine() const { return m_engine; }

 private:
  ScriptEngineManager() = default;
  script::ScriptHost* m_engine = nullptr;
};

}  // namespace engine
