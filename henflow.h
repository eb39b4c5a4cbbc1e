// henflow: the public interface of the heat-integration flowsheet engine.
#pragma once

#include "platform/design_data.h"
#include "platform/export.h"
#include "platform/fs_owner.h"
#include "platform/host_stream.h"
#include "platform/object_model.h"
#include "platform/startup.h"

#include "eng/flowsheet.h"
#include "eng/node.h"
