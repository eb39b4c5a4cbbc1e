// A hot process stream split into two branches, each cooled by a heater node, and mixed
// again, as a host builds it:
//
//     S0 → Tee → B0 → Cooler0 → C0 ─┐
//           └──→ B1 → Cooler1 → C1 ─┴→ Mix → S1
//
// The splitter completes the free branch's split fraction and carries the inlet temperature
// into the branches; each heater node reports its duty from the enthalpy change; the mixer
// finds the outlet temperature from the enthalpy balance. Temperatures in °C, enthalpies and
// duties in kW.
#include <cstdio>

#include "henflow.h"
#include "platform/host/reference_design.h"
#include "platform/host/reference_owner.h"
#include "platform/host/reference_stream.h"

namespace {

IStreamNode* streamView(FlowSheet& sheet, const char* name) {
    void* view = nullptr;
    ICNode* node = sheet.getNode(name);
    if (node == nullptr || node->QueryInterface("ppMaterialStream", &view) != 1) {
        return nullptr;
    }
    return static_cast<IStreamNode*>(view);
}

}  // namespace

int main() {
    using henflow::ReferenceStream;
    using henflow::StreamSide;

    // The host's side: a hot stream 150 → 50 °C at 2 kW/K, its design data and the owner.
    ReferenceStream hot = ReferenceStream::linear("H1", StreamSide::Hot, 150.0, 50.0, 2.0);
    henflow::ReferenceDesignData data;
    data.addStream(&hot);
    henflow::ReferenceHenDesign hen(&data);
    henflow::ReferenceOwner owner;
    owner.setHenDesign(&hen);

    FlowSheet sheet(&owner);
    auto* tee = new Splitter("Tee", "ppTee");
    auto* mix = new Mixer("Mix", "ppMixer");
    auto* cooler0 = new DummyHX("Cooler0", "htHeater");
    auto* cooler1 = new DummyHX("Cooler1", "htHeater");
    sheet.addNode(new StreamNode("S0", "ppMaterialStream", &hot, 1.0, 150.0));
    for (const char* name : {"B0", "B1", "C0", "C1", "S1"}) {
        sheet.addNode(new StreamNode(name, "ppMaterialStream", &hot));
    }
    for (CNode* unit : {static_cast<CNode*>(tee), static_cast<CNode*>(mix),
                        static_cast<CNode*>(cooler0), static_cast<CNode*>(cooler1)}) {
        sheet.addNode(unit);  // the flowsheet owns its nodes from here on
    }
    const char* links[][2] = {
        {"S0", "Tee"},     {"Tee", "B0"},     {"Tee", "B1"}, {"B0", "Cooler0"}, {"Cooler0", "C0"},
        {"B1", "Cooler1"}, {"Cooler1", "C1"}, {"C0", "Mix"}, {"C1", "Mix"},     {"Mix", "S1"}};
    for (const auto& link : links) {
        if (sheet.connectNodes(link[0], link[1]) != 1) {
            std::fprintf(stderr, "cannot connect %s to %s\n", link[0], link[1]);
            return 1;
        }
    }

    // Branch B0 carries 30 % of the flow; after the coolers the branches are at 90 and 70 °C.
    streamView(sheet, "B0")->setSplitFraction(0.3, 1);
    tee->calculate(0);
    for (const char* name : {"C0", "C1"}) {
        IStreamNode* branch = streamView(sheet, name);
        const char* from = name[1] == '0' ? "B0" : "B1";
        branch->setSplitFraction(streamView(sheet, from)->getSplitFraction(), 2);
    }
    streamView(sheet, "C0")->setTemperature(90.0, 1);
    streamView(sheet, "C1")->setTemperature(70.0, 1);
    cooler0->calculate(0);
    cooler1->calculate(0);
    mix->calculate(0);

    std::printf("%-4s %14s %16s %14s\n", "node", "split fraction", "temperature [C]",
                "enthalpy [kW]");
    for (const char* name : {"S0", "B0", "B1", "C0", "C1", "S1"}) {
        IStreamNode* view = streamView(sheet, name);
        std::printf("%-4s %14.4f %16.4f %14.4f\n", name, view->getSplitFraction(),
                    view->getTemperature(), view->getEnthalpy());
    }
    for (DummyHX* cooler : {cooler0, cooler1}) {
        double duty = 0.0;
        cooler->getVariableAsDouble("Duty", duty);
        std::printf("%s duty %.4f kW\n", cooler->getName(), duty);
    }
    return 0;
}
