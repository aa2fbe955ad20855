// Keeps the system's OpenGL driver loaded until the process ends, in the sanitizer build.
//
// Mesa opens its driver module (swrast_dri.so on a machine without a GPU, iris_dri.so,
// radeonsi_dri.so, ... with one) when the first window gets an OpenGL context, and closes it
// again with the X connection as the application object goes. The leak check runs after that,
// at exit, and no longer sees the driver's own globals: memory only they still point at reads
// as a leak from an "<unknown module>" (128 bytes from the software driver on some machines),
// which no suppression can name. With the driver kept loaded, the check sees the process as it
// is. Outside the sanitizer build the driver unloads as usual.

#include <QCoreApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

int keepIfGraphicsDriver(dl_phdr_info* info, std::size_t, void*)
{
    const char* path = info->dlpi_name;
    // A second reference that is never given back, and no unloading even for the first.
    if (path && std::strstr(path, "_dri.so")) dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// Runs first thing in the application object's destructor, before the platform closes its
// display and with it the driver.
void keepGraphicsDriversLoaded()
{
    dl_iterate_phdr(keepIfGraphicsDriver, nullptr);
}

void registerGraphicsDriverResidency()
{
    qAddPostRoutine(keepGraphicsDriversLoaded);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerGraphicsDriverResidency)
#endif
