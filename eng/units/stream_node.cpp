#include "eng/units/stream_node.h"

#include <cmath>
#include <cstring>

#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node_registry.h"
#include "eng/flowsheet/vocabulary.h"
#include "platform/interfaces/design_data.h"
#include "platform/interfaces/fs_owner.h"
#include "platform/runtime/finite.h"
#include "platform/runtime/startup.h"

namespace {}  // namespace

// ---- construction ----------------------------------------------------------------------------

StreamNode::StreamNode() : CNode(nullptr, nullptr) {}

StreamNode::StreamNode(const char* name, const char* className, IHeatIntegrationStream* stream)
    : CNode(name, className), pParentPIStream(stream) {
    addStreamVariables(stream != nullptr ? stream->getStreamName() : nullptr);
    if (CPValue* value = pSpecStatus.get(pItem)) {
        value->Set(static_cast<std::int32_t>(0), 0);
    }
}

StreamNode::StreamNode(const char* name, const char* className, IDVStream* stream)
    : CNode(name, className), pParentDVStream(stream) {
    addStreamVariables(stream != nullptr ? stream->getStreamName() : nullptr);
    if (CPValue* value = pSpecStatus.get(pItem)) {
        value->Set(static_cast<std::int32_t>(0), 0);
    }
}

StreamNode::StreamNode(const char* name, const char* className, IHeatIntegrationStream* stream,
                       double splitFraction, double temperature)
    : CNode(name, className), pParentPIStream(stream) {
    pItem->_set_szClassName(className);
    addStreamVariables(stream != nullptr ? stream->getStreamName() : nullptr);
    // A non-finite fraction or temperature is no value: the variable stays empty (status 0).
    CPValue* fraction = pSplitFraction.get(pItem, henflow::var::kSplitFraction);
    if (fraction != nullptr && henflow::isFiniteNumber(splitFraction)) {
        fraction->Set(splitFraction);
        fraction->_set_nDefStatus(henflow::kStatusSpecified);
    }
    CPValue* held = pTemperature.get(pItem, henflow::var::kTemperature);
    if (held != nullptr && henflow::isFiniteNumber(temperature)) {
        held->Set(temperature);
        held->_set_nDefStatus(henflow::kStatusSpecified);
    }
    if (CPValue* value = pSpecStatus.get(pItem)) {
        value->Set(static_cast<std::int32_t>(1), 0);
    }
}

void StreamNode::addStreamVariables(const char* streamName) {
    // Split fraction and temperature start as empty values of status 0.
    pSplitFraction.hold(pItem, newVariable(henflow::var::kSplitFraction));
    pTemperature.hold(pItem, newVariable(henflow::var::kTemperature));
    if (CPValue* value = pParentStream.hold(pItem, newVariable(henflow::var::kParentStream))) {
        // A node made without a stream keeps an empty, unknown name.
        value->Set(streamName != nullptr ? streamName : "");
        value->_set_nDefStatus(streamName != nullptr ? henflow::kStatusSpecified
                                                     : henflow::kStatusUnknown);
    }
    pSpecStatus.hold(pItem, newVariable(henflow::var::kSpecStatus));
}

StreamNode::~StreamNode() = default;

// ---- node operations -------------------------------------------------------------------------

int StreamNode::calculate(ChangeWhat /*what*/) {
    henflow::attachThread();
    return 0;
}

CPValue* StreamNode::getVariable(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // Once deleted through the node these two stay gone for the node, even if the item gets
    // a variable of that name again. The engine's own names are known by their address; a
    // host's by their text.
    const bool fraction = name == henflow::var::kSplitFraction;
    if (fraction
        || (name != henflow::var::kTemperature
            && std::strcmp(name, henflow::var::kSplitFraction) == 0)) {
        return pSplitFraction.get(pItem, henflow::var::kSplitFraction);
    }
    if (name == henflow::var::kTemperature || std::strcmp(name, henflow::var::kTemperature) == 0) {
        return pTemperature.get(pItem, henflow::var::kTemperature);
    }
    return CNode::getVariable(name);
}

hresult StreamNode::addVariable(const char* name, const char* text, char status, short notify) {
    return CNode::addVariable(name, text, status, notify);
}

hresult StreamNode::addVariable(const char* name, std::int32_t value, char status, short notify) {
    return CNode::addVariable(name, value, status, notify);
}

hresult StreamNode::addVariable(const char* name, double value, char status, short notify) {
    return CNode::addVariable(name, value, status, notify);
}

hresult StreamNode::deleteVariable(const char* name) {
    CPValue* value = getVariable(name);
    if (value == nullptr || value->_get_nLockStatus() != 0 || pItem == nullptr
        || pItem->DeleteVariable(name) == 0) {
        return henflow::kFailed;
    }
    if (std::strcmp(name, henflow::var::kSplitFraction) == 0) {
        pSplitFraction.forget();
    } else if (std::strcmp(name, henflow::var::kTemperature) == 0) {
        pTemperature.forget();
    } else if (std::strcmp(name, henflow::var::kParentStream) == 0) {
        pParentStream.forget();
    } else if (std::strcmp(name, henflow::var::kSpecStatus) == 0) {
        pSpecStatus.forget();
    }
    return henflow::kDone;
}

ICNode* StreamNode::clone(IFlowSheet* sheet) {
    if (sheet == nullptr) {
        return nullptr;
    }
    StreamNode* copy = nullptr;
    if (pParentPIStream != nullptr) {
        // The copy belongs to the target flowsheet's host: bind it to that host's stream of the
        // same name. When that host has none the copy keeps its values but has no stream.
        IHeatIntegrationStream* stream =
            henflow::findHostStream(sheet, pParentPIStream->getStreamName());
        copy = new StreamNode(getName(), getClassName(), stream);
    } else {
        copy = new StreamNode(getName(), getClassName(), pParentDVStream);
    }
    cloneValues(copy);
    sheet->addNode(copy);
    return copy;
}

hresult StreamNode::QueryInterface(const char* name, void** out) {
    if (out == nullptr) {
        return henflow::kNoInterface;
    }
    if (henflow::sameText(name, henflow::classname::kMaterialStream)) {
        *out = static_cast<IStreamNode*>(this);
        return henflow::kDone;
    }
    if (henflow::sameText(name, henflow::classname::kBaseNode)) {
        *out = static_cast<ICNode*>(this);
        return henflow::kDone;
    }
    *out = nullptr;
    return henflow::kNoInterface;
}

// ---- stream view -----------------------------------------------------------------------------

// The stream view's reads give a signalling NaN a host may have written back quiet, so that a
// calculation that tests or carries it raises nothing.
double StreamNode::getSplitFraction() {
    double value = 0.0;
    getVariableAsDouble(henflow::var::kSplitFraction, value);
    return henflow::quietened(value);
}

double StreamNode::getTemperature() {
    double value = 0.0;
    getVariableAsDouble(henflow::var::kTemperature, value);
    return henflow::quietened(value);
}

short StreamNode::amIAtTheEdge() {
    // Both neighbours are taken before either is tested, so that the node's walk is always
    // left on its downstream partners.
    ICNode* up = getFirstUpStreamNode();
    ICNode* down = getFirstDownStreamNode();
    if (up != nullptr && henflow::sameText(up->getClassName(), henflow::classname::kFeedBlock)) {
        return 1;
    }
    if (down != nullptr
        && henflow::sameText(down->getClassName(), henflow::classname::kProductBlock)) {
        return 1;
    }
    return 0;
}

void StreamNode::setTemperature(double temperature, char status) {
    // Segments next to a heat-integration start or end keep the stream's own temperatures.
    if (amIAtTheEdge() != 0 || !henflow::isFiniteNumber(temperature)) {
        return;
    }
    CNode::addVariable(henflow::var::kTemperature, temperature, status, 0);
}

hresult StreamNode::setSplitFraction(double fraction, char status) {
    if (!henflow::isFiniteNumber(fraction)) {
        return henflow::kFailed;
    }
    ICNode* tee = getFirstUpStreamNode();
    if (tee == nullptr) {
        return henflow::kFailed;
    }
    ICNode* feed = tee->getFirstUpStreamNode();
    if (feed == nullptr || !henflow::sameText(tee->getClassName(), henflow::classname::kTee)) {
        return henflow::kFailed;
    }
    char own = henflow::kStatusUnknown;
    if (getVariableStatus(henflow::var::kSplitFraction, own) != henflow::kFailed
        && own == henflow::kStatusCalculated) {
        return henflow::kFailed;
    }
    double total = 0.0;
    if (feed->getVariableAsDouble(henflow::var::kSplitFraction, total) == henflow::kFailed) {
        // Without the inlet's fraction there is nothing to check the branches against.
        return henflow::kFailed;
    }
    // The other branches that hold their own (not calculated) fractions take their share.
    double sum = fraction;
    for (ICNode* branch = tee->getFirstDownStreamNode(); branch != nullptr;
         branch = tee->getNextDownStreamNode()) {
        if (branch == static_cast<ICNode*>(this)) {
            continue;
        }
        char status2 = henflow::kStatusUnknown;
        double share = 0.0;
        if (branch->getVariableStatus(henflow::var::kSplitFraction, status2) != henflow::kFailed
            && status2 != henflow::kStatusCalculated
            && branch->getVariableAsDouble(henflow::var::kSplitFraction, share)
                   != henflow::kFailed) {
            if (!henflow::isFiniteNumber(share)) {
                return henflow::kFailed;  // a host's NaN or infinity bounds nothing
            }
            sum += share;
        }
    }
    if (!henflow::isFiniteNumber(total) || !(total >= sum)) {
        return henflow::kFailed;
    }
    return CNode::addVariable(henflow::var::kSplitFraction, fraction, status, 1);
}

double StreamNode::getEnthalpy() {
    IHeatIntegrationStream* stream = pParentPIStream;
    // Utilities, streams without thermal data and nodes bound to no heat-integration stream
    // carry no enthalpy of their own.
    if (stream == nullptr || stream->getKind() == 1 || stream->hasThermalData() == 0) {
        return 0.0;
    }
    const double enthalpy = stream->enthalpyAt(getTemperature()) * getSplitFraction();
    return henflow::isFiniteNumber(enthalpy) ? enthalpy : 0.0;
}

std::int32_t StreamNode::setTemperatureForEnthalpy(double enthalpy, char status) {
    CPValue* fractionValue = pSplitFraction.get(pItem, henflow::var::kSplitFraction);
    const double fraction =
        henflow::quietened(fractionValue != nullptr ? fractionValue->GetAsDouble() : 0.0);
    if (fraction == 0.0) {
        return henflow::kZeroSplitFraction;
    }
    IHeatIntegrationStream* stream = pParentPIStream;
    if (stream == nullptr || stream->getKind() == 1 || stream->hasThermalData() == 0) {
        return henflow::kNoThermalData;
    }
    if (amIAtTheEdge() != 0) {
        return henflow::kTemperatureSet;
    }
    CPValue* temperatureValue = pTemperature.get(pItem, henflow::var::kTemperature);
    if (temperatureValue == nullptr) {
        // The temperature was deleted through the node: there is nothing to write into.
        return henflow::kNoThermalData;
    }
    if (temperatureValue->_get_nLockStatus() != 0) {
        // A locked value is never changed, by a calculation no more than by the host.
        return henflow::kTemperatureLocked;
    }
    if (!henflow::isFiniteNumber(fraction)) {
        // A share a host left as NaN or infinity divides nothing: H / ±∞ would give 0 and a
        // temperature that no share supports.
        return henflow::kNoThermalData;
    }
    // The segment carries `fraction` of the stream, so the whole stream holds H / fraction.
    const double streamEnthalpy = enthalpy / fraction;
    if (!henflow::isFiniteNumber(streamEnthalpy)) {
        return henflow::kNoThermalData;  // no enthalpy to invert: the host is not asked
    }
    const double temperature = stream->temperatureAt(streamEnthalpy);
    if (!henflow::isFiniteNumber(temperature) || temperature == henflow::kHostNotAvailable) {
        return henflow::kNoThermalData;
    }
    // The host's stream has been called since: the handle is checked again before the write.
    temperatureValue = pTemperature.get(pItem, henflow::var::kTemperature);
    if (temperatureValue == nullptr) {
        return henflow::kNoThermalData;
    }
    if (temperatureValue->_get_nLockStatus() != 0) {
        return henflow::kTemperatureLocked;
    }
    temperatureValue->Set(temperature);
    temperatureValue->_set_nDefStatus(static_cast<unsigned char>(status));
    return henflow::kTemperatureSet;
}

double StreamNode::getHTC() {
    if (pParentPIStream == nullptr) {
        return 0.0;
    }
    double value = 0.0;
    if (pParentPIStream->getValue(henflow::property::kHTCoeff, &value, 0) == 1 && value != 0.0
        && henflow::isFiniteNumber(value)) {
        return value;
    }
    return 0.0;
}

IHeatIntegrationStream* StreamNode::getParentPIStream() { return pParentPIStream; }

IDVStream* StreamNode::getParentIDVStream() { return pParentDVStream; }

void StreamNode::setParentPIStream(IHeatIntegrationStream* stream) { pParentPIStream = stream; }

void StreamNode::setParentTarvoStream(IDVStream* stream) { pParentDVStream = stream; }

CNode* henflow::makeStreamNode(const NodeMakeArgs& args) {
    if (args.hostStream == HostStreamKind::kDV) {
        return new StreamNode(args.name, args.className, args.dvStream);
    }
    return new StreamNode(args.name, args.className, args.stream);
}
