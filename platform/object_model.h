// The host's object model as the engine uses it.
#pragma once

#include "platform/cp_case.h"
#include "platform/cp_collections.h"
#include "platform/cp_item.h"
#include "platform/cp_string.h"
#include "platform/cp_value.h"
#include "platform/createable.h"
#include "platform/exceptions.h"
#include "platform/navigable.h"
