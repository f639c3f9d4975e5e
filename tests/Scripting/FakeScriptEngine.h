// A script engine for tests: its "scripts" are lines of words that it obeys when a file runs
// ("fail" makes the file fail, "stop" stops the running resource from inside its own script,
// "hog" has the engine refuse it memory past the script memory budget, any other word is
// recorded). It records every environment made and destroyed, in order, so tests
// can check what the resource manager asks of the engines without a real language.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Engine/Stream.h"
#include "Scripting/Resource.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"

class CFakeEnvironment : public Tarnwell3D::CScriptEnvironment
{
public:
    CFakeEnvironment(const char* pszName, const std::string& Engine, std::vector<std::string>& Log)
        : CScriptEnvironment(pszName), m_Engine(Engine), m_Log(Log)
    {
        m_Log.push_back(m_Engine + " create " + pszName);
    }

    void Destroy() override
    {
        m_Log.push_back(m_Engine + " destroy " + GetName());
        if (m_Running > 0)
            m_bDestroyed = true; // the engine keeps what its running code uses until it returns
        else
            delete this;
    }

    bool DoFile(Tarnwell3D::Stream* pSource, const char* pszName) override
    {
        std::string Text(static_cast<size_t>(pSource->GetLength()), '\0');
        pSource->Read(&Text[0], Text.size());
        ++m_Running;
        bool bOk = true;
        std::istringstream Words(Text);
        for (std::string Word; bOk && Words >> Word;)
        {
            if (Word == "fail")
                bOk = false;
            else if (Word == "stop")
                GetResource()->Stop(false);
            else if (Word == "hog")
                m_bOverMemoryBudget = true;
            else
                m_Log.push_back(m_Engine + " run " + pszName + " " + Word);
        }
        --m_Running;
        if (m_bDestroyed && m_Running == 0)
        {
            m_Log.push_back(m_Engine + " freed after its code returned");
            delete this;
        }
        return bOk;
    }

    bool IsOverMemoryBudget() const override { return m_bOverMemoryBudget; }

private:
    std::string m_Engine;
    std::vector<std::string>& m_Log;
    int m_Running = 0;
    bool m_bDestroyed = false;
    bool m_bOverMemoryBudget = false;
};

class CFakeVM : public Tarnwell3D::CScriptingVM
{
public:
    CFakeVM(Tarnwell3D::CScripting* pScripting, const char* pszEngine, std::vector<std::string>& Log)
        : CScriptingVM(pScripting), m_Engine(pszEngine), m_Log(Log)
    {
    }
    bool DefineClasses() override { return true; }
    void CollectGarbage() override { m_Log.push_back(m_Engine + " collect"); }
    Tarnwell3D::CScriptEnvironment* CreateEnvironment(const char* pszName) override
    {
        return new CFakeEnvironment(pszName, m_Engine, m_Log);
    }

private:
    std::string m_Engine;
    std::vector<std::string>& m_Log;
};
