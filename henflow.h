// henflow: the public interface of the heat-integration flowsheet engine.
#pragma once

#include "platform/design_data.h"
#include "platform/export.h"
#include "platform/fs_owner.h"
#include "platform/host_stream.h"
#include "platform/object_model.h"
#include "platform/startup.h"

#include "eng/dummy_hx.h"
#include "eng/flowsheet.h"
#include "eng/heat_exch.h"
#include "eng/mixer.h"
#include "eng/node.h"
#include "eng/separator.h"
#include "eng/splitter.h"
#include "eng/stream_end.h"
#include "eng/stream_node.h"
#include "eng/stream_start.h"
