#pragma once
// Everything game code needs from the engine core, in one include.

#include "platform/core/behaviour.h"
#include "platform/core/event.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/stats.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
