// The heat exchanger node: its variable table, connections, variable access, input
// flags, kind and utility queries, and the read and push of the four end stream nodes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "eng/exchanger/heat_exch.h"
#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/vocabulary.h"
#include "platform/interfaces/design_data.h"
#include "platform/interfaces/fs_owner.h"
#include "platform/runtime/startup.h"

namespace classname = henflow::classname;
namespace umethod = henflow::umethod;
namespace var = henflow::var;

namespace {

//! "HXType" of each kind.
constexpr std::int32_t kCounterCurrentType = 0;
constexpr std::int32_t kShellAndTubeType = 1;

//! Kind code of a utility host stream.
constexpr int kUtilityKind = 1;

//! The split fraction of a stream node when its status says it is known.
bool knownSplitFraction(ICNode* node, double& value) {
    if (node == nullptr) {
        return false;
    }
    char status = 0;
    if (node->getVariableStatus(var::kSplitFraction, status) != henflow::kDone || status == 0) {
        return false;
    }
    double fraction = 0.0;
    node->getVariableAsDouble(var::kSplitFraction, fraction);
    value = fraction;
    return true;
}

//! Copies a known split fraction from one end of a side to the other; true when either is known.
bool balanceSide(ICNode* inlet, ICNode* outlet) {
    double inFraction = 0.0;
    double outFraction = 0.0;
    const bool inKnown = knownSplitFraction(inlet, inFraction);
    const bool outKnown = knownSplitFraction(outlet, outFraction);
    // A non-finite fraction is never copied: it would spread a corrupt value along the side.
    if (inKnown && !outKnown && outlet != nullptr && std::isfinite(inFraction)) {
        outlet->addVariable(var::kSplitFraction, inFraction, henflow::kStatusCalculated, 0);
    } else if (!inKnown && outKnown && inlet != nullptr && std::isfinite(outFraction)) {
        inlet->addVariable(var::kSplitFraction, outFraction, henflow::kStatusCalculated, 0);
    }
    return inKnown || outKnown;
}

}  // namespace

// --- Construction ---------------------------------------------------------------------------

HeatExch::HeatExch(const char* name, const char* className) : CNode(name, className) {
    // Results and working variables, created empty. Each is held from the start, where the
    // handle finds it at once (the last of the item's values).
    newHeld(var::kDuty);
    newHeld(var::kSimDuty);
    newHeld(var::kHTArea);
    newHeld(var::kOverallHTC);
    newHeld(var::kSimOverallU);
    newHeld(var::kSimNShells);
    newHeld(var::kSimNShellsParallel);
    newHeld(var::kLMTD);
    newHeld(var::kFtFactor);
    CPValue* specStatus = newHeld(var::kSpecStatus);
    newHeld(var::kDTMin);
    newHeld(var::kHighEndDelT);
    newHeld(var::kLowEndDelT);
    newHeld(var::kCapitalCost);
    newHeld(var::kAnnualizedCapitalCost);
    newHeld(var::kULogMeanTD);
    newHeld(var::kShellSideHTC);
    newHeld(var::kTubeSideHTC);
    newHeld(var::kOverallCleanHTC);
    if (CPValue* fouling = newHeld(var::kHXFoulingFactor)) {
        fouling->Set(0.0);
        fouling->_set_nDefStatus(henflow::kStatusSpecified);
    }

    // Inputs and flags with their defaults, written as the node base's setter writes them (the
    // exchanger's own double setter would start recalculations for some of them).
    newHeld(var::kOverallUSpec, 0.0, 1);
    newHeld(var::kSimOverallUSpec, 0.0, 1);
    newHeld(var::kCondRebSpec, 0.0, 1);
    newHeld(var::kShellSideIsHot, std::int32_t{1}, 1);
    newHeld(var::kObservedHTC, 0.0, 0);
    newHeld(var::kShellDiameter, 0.0, 1);
    newHeld(var::kNumberOfTubes, 0.0, 1);
    newHeld(var::kTubePasses, 2.0, 1);
    newHeld(var::kHTMaxAreaShell, 500.0, 1);
    newHeld(var::kMaxSpareArea, 0.0, 0);
    newHeld(var::kMaxNewArea, 10000.0, 0);
    newHeld(var::kExArea, 0.0, 0);
    newHeld(var::kUnusedArea, 0.0, 0);
    newHeld(var::kUnsedSpareArea, 0.0, 0);
    newHeld(var::kAddArea, 0.0, 0);
    newHeld(var::kAreaMinimum, std::int32_t{0}, 1);
    newHeld(var::kHeatExchangerConfiguration, 0.0, 1);
    newHeld(var::kMaxDuty, 0.0, 0);
    newHeld(var::kShellsInSeriesSpecified, std::int32_t{0}, 1);
    newHeld(var::kShellsInParallelSpecified, std::int32_t{0}, 1);
    newHeld(var::kTotalNShells);
    newHeld(var::kNShellsInSeries);
    newHeld(var::kNShellsInParallel);
    if (specStatus != nullptr) {
        specStatus->Set(henflow::code(henflow::ExchangerStatus::kUnderSpecified), 0);
    }
    newHeld(var::kHXType, kShellAndTubeType, 1);

    uCalculationMethod_ = umethod::kStreamBased;
}

HeatExch::~HeatExch() = default;

// --- Identity -------------------------------------------------------------------------------

hresult HeatExch::QueryInterface(const char* name, void** out) {
    if (out == nullptr) {
        return henflow::kNoInterface;
    }
    if (henflow::sameText(name, classname::kCounterCurrent)
        || henflow::sameText(name, classname::kShellAndTube)) {
        *out = static_cast<IHeatExch*>(this);
        return henflow::kDone;
    }
    if (henflow::sameText(name, henflow::kBaseNodeName)) {
        *out = static_cast<ICNode*>(this);
        return henflow::kDone;
    }
    *out = nullptr;
    return henflow::kNoInterface;
}

ICNode* HeatExch::clone(IFlowSheet* sheet) {
    auto* copy = new HeatExch(getName(), getClassName());
    cloneValues(copy);
    if (sheet != nullptr) {
        sheet->addNode(copy);
    }
    copy->SetOverallUSpec(overallUSpec_);
    copy->SetSimOverallUSpec(simOverallUSpec_);
    if (readLong(var::kSimOverallUSpec, 0) == 1) {
        copy->CNode::addVariable(var::kSimOverallUSpec, std::int32_t{1}, 1, 0);
        copy->CNode::addVariable(var::kOverallUSpec, std::int32_t{1}, 1, 0);
        copy->SetOverallUSpec(true);
        copy->SetSimOverallUSpec(true);
        const double simU = readDouble(var::kSimOverallU, 0.0);
        if (simU > 0.0) {
            copy->writeValue(var::kOverallHTC, simU, henflow::kStatusSpecified);
        }
    }
    if (readLong(var::kOverallUSpec, 0) == 1) {
        copy->CNode::addVariable(var::kOverallUSpec, std::int32_t{1}, 1, 0);
        copy->SetOverallUSpec(true);
    }
    return copy;
}

// --- Variables ------------------------------------------------------------------------------

namespace {

//! The exchanger's own variables that its calculations read and write most, each of which the
//! exchanger reaches through a handle instead of a look-up by name: a sized and costed
//! exchanger names these some two or more times each per calculation (some two hundred look-ups
//! in all). A name read mostly while its variable is absent ("LMTDCalculationError") gains
//! nothing from a handle and is left out, as are the rarely read ones: each handle is 16 bytes
//! of every exchanger.
constexpr const char* kHeldNames[] = {
    var::kHTArea,
    var::kDuty,
    var::kTotalNShells,
    var::kULogMeanTD,
    var::kOverallHTC,
    var::kAddArea,
    var::kCostModelName,
    var::kAdShell,
    var::kUnusedArea,
    var::kUnsedSpareArea,
    var::kNShellsInSeries,
    var::kNShellsInParallel,
    var::kLMTD,
    var::kFtFactor,
    var::kDTMin,
    var::kMaxSpareArea,
    var::kExArea,
    var::kCapitalCost,
    var::kSpecStatus,
    var::kLowEndDelT,
    var::kHighEndDelT,
    var::kHotTempArray,
    var::kColdTempArray,
    var::kEnthalpyArray,
    var::kAnnualizedCapitalCost,
    var::kHeatExchangerConfiguration,
    var::kShellsInSeriesSpecified,
};

constexpr int kHeldNameCount = static_cast<int>(sizeof(kHeldNames) / sizeof(kHeldNames[0]));

//! The position in kHeldNames of a name given by its address, through a table of the addresses
//! (open addressing, at most half full): one hash of a pointer and a probe or two, with no byte
//! of the name read. A name that is the same text at another address is not found: it is then
//! looked up in the item, with the same answer.
class HeldNameTable {
public:
    HeldNameTable() {
        for (int i = 0; i < kHeldNameCount; ++i) {
            std::size_t slot = home(kHeldNames[i]);
            while (slots_[slot].name != nullptr) {
                slot = (slot + 1) & (kSlots - 1);
            }
            slots_[slot] = {kHeldNames[i], i};
        }
    }

    int find(const char* name) const {
        for (std::size_t slot = home(name);; slot = (slot + 1) & (kSlots - 1)) {
            if (slots_[slot].name == name) {
                return slots_[slot].index;
            }
            if (slots_[slot].name == nullptr) {
                return -1;
            }
        }
    }

private:
    static constexpr std::size_t kSlots = 128;
    static_assert(kSlots >= 2 * sizeof(kHeldNames) / sizeof(kHeldNames[0]));

    static std::size_t home(const char* name) {
        const auto bits = reinterpret_cast<std::uintptr_t>(name);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 57) & (kSlots - 1);
    }

    struct Slot {
        const char* name = nullptr;
        int index = -1;
    };
    Slot slots_[kSlots];
};

// Built when the library is loaded. Until then its slots are empty (static storage is zeroed
// first), so that an exchanger made by another file's static initialiser finds no handle and
// looks its names up: slower, never wrong.
const HeldNameTable kHeldTable;

}  // namespace

namespace {

//! The results a host reads and writes most, by their text: a host's names lie at its own
//! addresses. Positions in kHeldNames.
constexpr int kHostResults[] = {0, 1, 4, 12, 13, 18, 19, 20};
static_assert(kHeldNames[0] == var::kHTArea && kHeldNames[1] == var::kDuty
              && kHeldNames[4] == var::kOverallHTC && kHeldNames[12] == var::kLMTD
              && kHeldNames[13] == var::kFtFactor && kHeldNames[18] == var::kSpecStatus
              && kHeldNames[19] == var::kLowEndDelT && kHeldNames[20] == var::kHighEndDelT);

//! The position in kHeldNames of a host's name of one of the results, -1 for any other name.
int hostResultOf(const char* name) {
    for (const int index : kHostResults) {
        const char* held = kHeldNames[index];
        // The first letter rules out most names without a call.
        if (name[0] == held[0] && std::strcmp(name, held) == 0) {
            return index;
        }
    }
    return -1;
}

}  // namespace

henflow::HeldValue* HeatExch::heldFor(const char* name) {
    static_assert(kHeldNameCount == static_cast<int>(kHeldCount), "one handle for each name");
    int index = kHeldTable.find(name);
    if (index < 0) {
        index = hostResultOf(name);
    }
    return index >= 0 ? &held_[static_cast<std::size_t>(index)] : nullptr;
}

template <class... Default>
CPValue* HeatExch::newHeld(const char* name, Default... given) {
    CPValue* value = newVariable(name, given...);
    if (henflow::HeldValue* held = heldFor(name)) {
        held->hold(pItem, value);
    }
    return value;
}

CPValue* HeatExch::getVariable(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // The table's names are plain names: the handle answers what the item's look-up would.
    if (henflow::HeldValue* held = heldFor(name)) {
        return held->get(pItem, name);
    }
    return CNode::getVariable(name);
}

hresult HeatExch::deleteVariable(const char* name) {
    const hresult result = CNode::deleteVariable(name);
    if (result == henflow::kDone) {
        if (henflow::HeldValue* held = heldFor(name)) {
            held->release();
        }
    }
    return result;
}

void HeatExch::shadeBeforeRead(const char* name) {
    // The shading is worked out on its first read after a balance, whichever read the host
    // makes (integer, double, text or status). Writes do not start it: a shade the user gives
    // before the first read must not meet a calculated one.
    if (!coloursReady_ && name != nullptr && (name[0] == 'H' || name[0] == 'C')
        && (henflow::sameText(name, var::kHotShadeIt)
            || henflow::sameText(name, var::kColdShadeIt))) {
        SetUpColours();
    }
}

hresult HeatExch::getVariableAsLong(const char* name, std::int32_t& out) {
    shadeBeforeRead(name);
    return CNode::getVariableAsLong(name, out);
}

hresult HeatExch::getVariableAsDouble(const char* name, double& out) {
    shadeBeforeRead(name);
    return CNode::getVariableAsDouble(name, out);
}

hresult HeatExch::getVariableAsString(const char* name, char* out) {
    shadeBeforeRead(name);
    return CNode::getVariableAsString(name, out);
}

hresult HeatExch::getVariableStatus(const char* name, char& out) {
    shadeBeforeRead(name);
    return CNode::getVariableStatus(name, out);
}

hresult HeatExch::addVariable(const char* name, const char* text, char status, short notify) {
    return CNode::addVariable(name, text, status, notify);
}

hresult HeatExch::addVariable(const char* name, std::int32_t value, char status, short notify) {
    return CNode::addVariable(name, value, status, notify);
}

hresult HeatExch::addVariable(const char* name, double value, char status, short notify) {
    // Some inputs start a calculation (film coefficients, retrofit area and cost): a host
    // thread whose first call is such a write gets the host's floating-point settings too.
    henflow::attachThread();
    // NaN or infinity from the host is refused like any other invalid write.
    if (name == nullptr || !std::isfinite(value)) {
        return henflow::kFailed;
    }
    // Observed and clean coefficients: the fouling resistance follows. The host is not told.
    // The answer is that of the write itself: done when it was written, failed when refused.
    if (henflow::sameText(name, var::kObservedHTC)
        || henflow::sameText(name, var::kOverallCleanHTC)) {
        const hresult written = CNode::addVariable(name, value, status, 0);
        calculateFoulingFactor();
        return written == henflow::kDone ? henflow::kDone : henflow::kFailed;
    }
    // Shell-and-tube geometry: the film coefficients follow.
    if (henflow::sameText(name, var::kShellDiameter) || henflow::sameText(name, var::kNumberOfTubes)
        || henflow::sameText(name, var::kTubePasses)) {
        const hresult written = CNode::addVariable(name, value, status, 0);
        calculateShellAndTubeHTC();
        return written == henflow::kDone ? henflow::kDone : henflow::kFailed;
    }
    // Retrofit limits: the additional area, shells and costs follow.
    if (henflow::sameText(name, var::kMaxSpareArea) || henflow::sameText(name, var::kMaxNewArea)) {
        const hresult written = CNode::addVariable(name, value, status, 0);
        if (written == henflow::kDone && stopCalculateArea_ == 0) {
            calculateAdditionalArea();
            calculateAdditionalShells();
            calculateAdditionalCapitalCost();
            calculateAnnualizedCapitalCost();
        }
        return written == henflow::kDone ? henflow::kDone : henflow::kFailed;
    }
    return CNode::addVariable(name, value, status, notify);
}

void HeatExch::GetTHArrayLength(const char* name, int& length) { length = getSubvarCount(name); }

hresult HeatExch::GetTHArrayData(const char* name, int index, double& out) {
    CPValue* array = getVariable(name);
    if (array == nullptr || index < 0 || index >= array->GetSubvalueCount()) {
        return henflow::kFailed;
    }
    CPValue* point = array->GetSubvalueByIndex(index);
    if (point == nullptr) {
        return henflow::kFailed;
    }
    out = point->GetAsDouble();
    return henflow::kDone;
}

// --- Result writing and reading helpers -----------------------------------------------------

hresult HeatExch::writeValue(const char* name, double value, char status) {
    if (!std::isfinite(value)) {
        return henflow::kFailed;
    }
    return CNode::addVariable(name, value, status, 0);
}

hresult HeatExch::writeDirect(CPValue* var, double value, char status) {
    if (var == nullptr || var->_get_nLockStatus() != 0 || !std::isfinite(value)) {
        return henflow::kFailed;
    }
    var->Set(value);
    var->_set_nDefStatus(static_cast<unsigned char>(status));
    return henflow::kDone;
}

hresult HeatExch::appendPoint(CPValue* array, double value) {
    // A locked array is one the run could neither delete nor reset: adding to it would change a
    // locked value and let it grow by a profile on every run.
    if (array == nullptr || array->_get_nLockStatus() != 0 || !std::isfinite(value)) {
        return henflow::kFailed;
    }
    auto* point = new CPValue();
    point->Set(value);
    array->AddSubvalue(point);
    return henflow::kDone;
}

double HeatExch::readDouble(const char* name, double fallback) {
    double value = fallback;
    getVariableAsDouble(name, value);
    return value;
}

std::int32_t HeatExch::readLong(const char* name, std::int32_t fallback) {
    std::int32_t value = fallback;
    getVariableAsLong(name, value);
    return value;
}

IStreamNode* HeatExch::streamViewOf(ICNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    void* view = nullptr;
    if (node->QueryInterface(classname::kMaterialStream, &view) != henflow::kDone) {
        return nullptr;
    }
    return static_cast<IStreamNode*>(view);
}

IHeatIntegrationStream* HeatExch::hostStreamOf(ICNode* node) {
    IStreamNode* view = streamViewOf(node);
    return view != nullptr ? view->getParentPIStream() : nullptr;
}

IDesignData* HeatExch::designData() { return henflow::designDataOf(pParent); }

// --- Connections ----------------------------------------------------------------------------

int HeatExch::connectEnd(CNode* node, bool inlet) {
    IHeatIntegrationStream* stream = hostStreamOf(node);
    if (stream == nullptr) {
        return 0;
    }
    const short count = inlet ? getUpStreamNodeCount() : getDownStreamNodeCount();
    if (count >= 2) {
        return 0;
    }
    if (count == 1) {
        // The two inlets (outlets) must be one hot and one cold.
        IHeatIntegrationStream* existing =
            hostStreamOf(inlet ? getFirstUpStreamNode() : getFirstDownStreamNode());
        if (existing != nullptr && existing->getSide() == stream->getSide()) {
            return 0;
        }
    }
    // The link's own result is passed on: a connection the host did not record is not success.
    return inlet ? CNode::connectInlet(node) : CNode::connectOutlet(node);
}

int HeatExch::connectInlet(CNode* node) { return connectEnd(node, true); }

int HeatExch::connectOutlet(CNode* node) { return connectEnd(node, false); }

ICNode* HeatExch::endOnSide(SegmentHeatType side, bool inlet) {
    const short count = inlet ? getUpStreamNodeCount() : getDownStreamNodeCount();
    ICNode* first = inlet ? getFirstUpStreamNode() : getFirstDownStreamNode();
    if (first != nullptr) {
        IHeatIntegrationStream* stream = hostStreamOf(first);
        if (stream != nullptr && stream->getSide() == side) {
            return first;
        }
    }
    if (count == 2) {
        return inlet ? getNextUpStreamNode() : getNextDownStreamNode();
    }
    return nullptr;
}

ICNode* HeatExch::getInlet(SegmentHeatType side) { return endOnSide(side, true); }

ICNode* HeatExch::getOutlet(SegmentHeatType side) { return endOnSide(side, false); }

ICNode* HeatExch::partnerOf(ICNode* node, bool upstream) {
    IHeatIntegrationStream* own = hostStreamOf(node);
    if (own == nullptr) {
        // A node without a host stream has no side, so no partner on its side.
        return nullptr;
    }
    ICNode* first = upstream ? getFirstUpStreamNode() : getFirstDownStreamNode();
    if (first != nullptr) {
        IHeatIntegrationStream* stream = hostStreamOf(first);
        if (stream != nullptr && first->getDNAFingerPrint() != node->getDNAFingerPrint()
            && stream->getSide() == own->getSide()) {
            return first;
        }
    }
    return upstream ? getNextUpStreamNode() : getNextDownStreamNode();
}

ICNode* HeatExch::getUpStreamNode(ICNode* outlet) { return partnerOf(outlet, true); }

ICNode* HeatExch::getDownStreamNode(ICNode* inlet) { return partnerOf(inlet, false); }

// --- Input flags ----------------------------------------------------------------------------

bool HeatExch::GetOverallUSpec() {
    overallUSpec_ = readLong(var::kOverallUSpec, 0) != 0;
    return overallUSpec_;
}

void HeatExch::SetOverallUSpec(bool on) {
    overallUSpec_ = on;
    writeValue(var::kOverallUSpec, on ? 1.0 : 0.0, henflow::kStatusSpecified);
    // Whether given or not, the coefficient now counts as an input. Only its definition status
    // changes, directly on the value; a lock still makes it report 2 until it is lifted.
    CPValue* overallU = getVariable(var::kOverallHTC);
    if (overallU != nullptr) {
        overallU->_set_nDefStatus(henflow::kStatusSpecified);
    }
}

bool HeatExch::GetSimOverallUSpec() {
    simOverallUSpec_ = readLong(var::kSimOverallUSpec, 0) != 0;
    return simOverallUSpec_;
}

void HeatExch::SetSimOverallUSpec(bool on) {
    simOverallUSpec_ = on;
    writeValue(var::kSimOverallUSpec, on ? 1.0 : 0.0, henflow::kStatusSpecified);
}

bool HeatExch::IsCondReb() {
    condReb_ = readLong(var::kCondRebSpec, 0) != 0;
    return condReb_;
}

void HeatExch::SetCondReb(bool on) {
    condReb_ = on;
    writeValue(var::kCondRebSpec, on ? 1.0 : 0.0, henflow::kStatusSpecified);
}

// --- Kind and utilities ---------------------------------------------------------------------

void HeatExch::setHeatExchType(const char* className) {
    char typeStatus = 0;
    getVariableStatus(var::kHXType, typeStatus);
    if (typeStatus == henflow::kStatusCalculated) {
        return;
    }
    std::int32_t type = 0;
    if (henflow::sameText(className, classname::kCounterCurrent)) {
        type = kCounterCurrentType;
    } else if (henflow::sameText(className, classname::kShellAndTube)) {
        type = kShellAndTubeType;
    } else {
        return;
    }
    CNode::addVariable(var::kHXType, type, henflow::kStatusSpecified, 0);

    getInOutProperties();
    char status = 0;
    getVariableStatus(var::kDuty, status);
    state_.dutyStatus = status;
    status = 0;
    getVariableStatus(var::kHTArea, status);
    state_.areaStatus = status;
    // Calculated results belong to the old kind; specified ones stay.
    if (state_.areaStatus == henflow::kStatusCalculated) {
        writeValue(var::kHTArea, 0.0, henflow::kStatusUnknown);
    }
    if (state_.dutyStatus == henflow::kStatusCalculated) {
        writeValue(var::kDuty, 0.0, henflow::kStatusUnknown);
    }
    // The next energy balance runs in full.
    CNode::addVariable(var::kSpecStatus, henflow::code(henflow::ExchangerStatus::kUnderSpecified),
                       henflow::kStatusUnknown, 0);
    if (pParent != nullptr) {
        pParent->notify();
    }
}

int HeatExch::IsHeater() {
    IHeatIntegrationStream* stream = hostStreamOf(getInlet(Hot));
    return stream != nullptr && stream->getKind() == kUtilityKind ? 1 : 0;
}

int HeatExch::IsCooler() {
    IHeatIntegrationStream* stream = hostStreamOf(getInlet(Cold));
    return stream != nullptr && stream->getKind() == kUtilityKind ? 1 : 0;
}

int HeatExch::IsUtilityExch() { return IsHeater() != 0 || IsCooler() != 0 ? 1 : 0; }

int HeatExch::IsFiredHeater() {
    const double configuration = readDouble(var::kHeatExchangerConfiguration, 0.0);
    // Truncation of a value outside the integer range (or NaN) is undefined; such a value is
    // not a configuration code.
    if (!std::isfinite(configuration)
        || std::fabs(configuration) >= static_cast<double>(std::numeric_limits<int>::max())) {
        return 0;
    }
    return static_cast<int>(configuration);
}

const char* HeatExch::UtilityStream() {
    for (SegmentHeatType side : {Hot, Cold}) {
        IHeatIntegrationStream* stream = hostStreamOf(getInlet(side));
        if (stream != nullptr && stream->getKind() == kUtilityKind) {
            const char* name = stream->getStreamName();
            if (name != nullptr) {
                return name;
            }
        }
    }
    return nullptr;
}

// --- Load, minimum approach, area, status ---------------------------------------------------

void HeatExch::setLoad(double duty, char status) { writeValue(var::kDuty, duty, status); }

void HeatExch::setDTmin(double dtMin) { writeValue(var::kDTMin, dtMin, henflow::kStatusSpecified); }

double HeatExch::getLoad() { return readDouble(var::kDuty, 0.0); }

double HeatExch::getDTmin() { return readDouble(var::kDTMin, 0.0); }

double HeatExch::getArea() {
    CPValue* area = getVariable(var::kHTArea);
    return area != nullptr ? area->GetAsDouble() : 0.0;
}

int HeatExch::getStatus() {
    CPValue* status = getVariable(var::kSpecStatus);
    return status != nullptr ? status->GetAsLong() : 0;
}

void HeatExch::setUCalculationMethod(const char* method) {
    if (method != nullptr) {
        uCalculationMethod_ = method;
    }
}

// --- Stream properties ----------------------------------------------------------------------

void HeatExch::completeMassBalance() {
    ICNode* coldIn = getInlet(Cold);
    ICNode* coldOut = getOutlet(Cold);
    ICNode* hotIn = getInlet(Hot);
    ICNode* hotOut = getOutlet(Hot);
    state_.cold.flowKnown = balanceSide(coldIn, coldOut) ? 1 : 0;
    state_.hot.flowKnown = balanceSide(hotIn, hotOut) ? 1 : 0;
}

void HeatExch::getInOutProperties() {
    completeMassBalance();

    // An end that is not connected is unknown; nothing of an earlier connection is kept.
    state_.hot.in.status = state_.hot.out.status = state_.cold.in.status = state_.cold.out.status =
        0;
    state_.hot.in.temperature = state_.hot.out.temperature = state_.cold.in.temperature =
        state_.cold.out.temperature = 0.0;
    state_.hot.in.enthalpy = state_.hot.out.enthalpy = state_.cold.in.enthalpy =
        state_.cold.out.enthalpy = 0.0;
    state_.hot.inletFilm = state_.cold.inletFilm = 0.0;

    // Collect each walk first: reading a node must not interleave with this node's walk.
    std::vector<ICNode*> inlets;
    for (ICNode* node = getFirstUpStreamNode(); node != nullptr; node = getNextUpStreamNode()) {
        inlets.push_back(node);
    }
    std::vector<ICNode*> outlets;
    for (ICNode* node = getFirstDownStreamNode(); node != nullptr; node = getNextDownStreamNode()) {
        outlets.push_back(node);
    }

    const auto readEnd = [](ICNode* node, IStreamNode* view, char& status, double& temperature,
                            double& enthalpy) {
        char known = 0;
        node->getVariableStatus(var::kTemperature, known);
        status = known;
        temperature = known != 0 ? view->getTemperature() : 0.0;
        enthalpy = view->getEnthalpy();
    };

    for (ICNode* node : inlets) {
        IStreamNode* view = streamViewOf(node);
        IHeatIntegrationStream* stream = view != nullptr ? view->getParentPIStream() : nullptr;
        if (stream == nullptr) {
            continue;  // not a heat-integration stream segment: it has no side
        }
        const int side = stream->getSide();
        if (side == Hot) {
            state_.hot.curvePoints = stream->getPointCount();
            state_.hot.utility = stream->getKind() == kUtilityKind ? 1 : 0;
            readEnd(node, view, state_.hot.in.status, state_.hot.in.temperature,
                    state_.hot.in.enthalpy);
            state_.hot.inletFilm = view->getHTC();
        } else if (side == Cold) {
            state_.cold.curvePoints = stream->getPointCount();
            state_.cold.utility = stream->getKind() == kUtilityKind ? 1 : 0;
            readEnd(node, view, state_.cold.in.status, state_.cold.in.temperature,
                    state_.cold.in.enthalpy);
            state_.cold.inletFilm = view->getHTC();
        }
    }
    for (ICNode* node : outlets) {
        IStreamNode* view = streamViewOf(node);
        IHeatIntegrationStream* stream = view != nullptr ? view->getParentPIStream() : nullptr;
        if (stream == nullptr) {
            continue;
        }
        const int side = stream->getSide();
        if (side == Hot) {
            readEnd(node, view, state_.hot.out.status, state_.hot.out.temperature,
                    state_.hot.out.enthalpy);
        } else if (side == Cold) {
            readEnd(node, view, state_.cold.out.status, state_.cold.out.temperature,
                    state_.cold.out.enthalpy);
        }
    }
}

bool HeatExch::endLocked(ICNode* node) {
    CPValue* temperature = node != nullptr ? node->getVariable(var::kTemperature) : nullptr;
    return temperature != nullptr && temperature->_get_nLockStatus() != 0;
}

int HeatExch::setInOutProperties() {
    struct End {
        char status;
        SegmentHeatType side;
        bool inlet;
        double enthalpy;
        double* temperature;
        std::int32_t utility;
    };
    const End ends[] = {
        {state_.hot.in.status, Hot, true, state_.hot.in.enthalpy, &state_.hot.in.temperature,
         state_.hot.utility},
        {state_.hot.out.status, Hot, false, state_.hot.out.enthalpy, &state_.hot.out.temperature,
         state_.hot.utility},
        {state_.cold.out.status, Cold, false, state_.cold.out.enthalpy,
         &state_.cold.out.temperature, state_.cold.utility},
        {state_.cold.in.status, Cold, true, state_.cold.in.enthalpy, &state_.cold.in.temperature,
         state_.cold.utility},
    };
    // A locked end reads as calculated, so it is among the ends pushed back. Its value is never
    // changed: pushed back unchanged it is left alone, and a balance that would have to change
    // it is over-specified, decided before anything is pushed.
    bool locked[4] = {false, false, false, false};
    for (int i = 0; i < 4; ++i) {
        const End& end = ends[i];
        if (end.status != henflow::kStatusCalculated || end.utility != 0) {
            continue;
        }
        ICNode* node = end.inlet ? getInlet(end.side) : getOutlet(end.side);
        IStreamNode* view = streamViewOf(node);
        if (view == nullptr || !endLocked(node)) {
            continue;
        }
        locked[i] = true;
        if (end.enthalpy != view->getEnthalpy()) {
            return kLockedEndConflict;
        }
    }
    int result = henflow::kTemperatureSet;
    for (int i = 0; i < 4; ++i) {
        const End& end = ends[i];
        if (result != henflow::kTemperatureSet) {
            break;
        }
        if (end.status != henflow::kStatusCalculated || end.utility != 0 || locked[i]) {
            continue;
        }
        IStreamNode* view = streamViewOf(end.inlet ? getInlet(end.side) : getOutlet(end.side));
        if (view == nullptr) {
            continue;  // the end is no longer connected: nothing to push to
        }
        // The stream node refuses an enthalpy it cannot invert (NaN, infinity) with code 8
        // after its own split-fraction and edge tests, and writes nothing then.
        result = view->setTemperatureForEnthalpy(end.enthalpy, henflow::kStatusCalculated);
        if (result == henflow::kTemperatureSet) {
            *end.temperature = view->getTemperature();
        }
    }
    return result;
}
