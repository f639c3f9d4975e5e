// CallReportingExceptions: the entry's catch of last resort, which logs what escaped and turns it
// into a failure exit status.
#include "Server/App/ExceptionReport.h"

#include <exception>

#include "Engine/Context.h"

int CallReportingExceptions(const std::function<int()>& Body)
{
    try
    {
        return Body();
    }
    catch (const std::exception& Exception)
    {
        Tarnwell3D::Context::LogError("Unhandled exception: %s", Exception.what());
    }
    catch (...)
    {
        Tarnwell3D::Context::LogError("Unhandled exception of an unknown type");
    }
    return 1;
}
