// The program entry: library memory, static constructors, the main callback, static destructors.
#include <cstdint>

#include "launcher/Catalogue.h"
#include "platform/KivoAPI.h"
#include "startup/UserMain.h"

namespace {

const FunctionListWord constructorList[] = {UINTPTR_MAX, reinterpret_cast<FunctionListWord>(&ConstructAppNames), 0};
const FunctionListWord destructorList[] = {UINTPTR_MAX, reinterpret_cast<FunctionListWord>(&DestructAppNames), 0};

} // namespace

int main()
{
    kivoapi_initialize_memory();
    setConstructorList(constructorList);
    invokeFuncList(constructorList);
    int result = user_start_impl(user_main);
    invokeFuncList(destructorList);
    return result;
}
