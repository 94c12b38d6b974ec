#include "engine/BJ21RoundsHelper.h"
