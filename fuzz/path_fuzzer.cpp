// Fuzzes the path syntax into sub-values: any byte string, resolved with and without creation
// on a node, must neither crash nor create anything on a failed parse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "eng/flowsheet/node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    CNode node("fuzz", "Tarvo_Base_Node");
    node.addVariable("Curve.A", 1.0, 1, 0);
    Moniker moniker;
    const int parsed = moniker.ScanPath(path.c_str(), nullptr);
    const int before = node.getVariableCount();
    const hresult written = node.addVariable(path.c_str(), 2.0, 1, 0);
    if (parsed == 0 && (written != 0 || node.getVariableCount() != before)) {
        __builtin_trap();  // a malformed path must not create a variable
    }
    double out = 0;
    node.getVariableAsDouble(path.c_str(), out);
    return 0;
}
