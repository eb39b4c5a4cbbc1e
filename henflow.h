// henflow: the public interface of the heat-integration flowsheet engine.
#pragma once

#include "platform/binary_file.h"
#include "platform/design_data.h"
#include "platform/export.h"
#include "platform/fs_owner.h"
#include "platform/host_stream.h"
#include "platform/object_model.h"
#include "platform/startup.h"

#include "eng/exchanger/heat_exch.h"
#include "eng/exchanger/node_cost.h"
#include "eng/flowsheet/flowsheet.h"
#include "eng/flowsheet/node.h"
#include "eng/units/dummy_hx.h"
#include "eng/units/mixer.h"
#include "eng/units/separator.h"
#include "eng/units/splitter.h"
#include "eng/units/stream_end.h"
#include "eng/units/stream_node.h"
#include "eng/units/stream_start.h"

#include "io/flowsheet_records.h"
#include "io/value_records.h"
