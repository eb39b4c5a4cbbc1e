// A host in a few lines: a flowsheet, two nodes, one connection, one specified value read back.
#include <cstdio>

#include "henflow.h"

int main() {
    FlowSheet sheet(nullptr);
    auto* upstream = new CNode("A", "Tarvo_Base_Node");
    auto* downstream = new CNode("B", "Tarvo_StreamNode");
    sheet.addNode(upstream);
    sheet.addNode(downstream);
    if (sheet.connectNodes("A", "B") != 1 || upstream->getDownStreamNodeCount() != 1) {
        std::puts("consumer: connection failed");
        return 1;
    }
    upstream->addVariable("Temperature", 120.0, 1, 0);
    double t = 0.0;
    if (upstream->getVariableAsDouble("Temperature", t) != 1 || t != 120.0) {
        std::puts("consumer: value lost");
        return 1;
    }
    std::puts("consumer: ok");
    return 0;
}
