#include "engine/BaccaratRoundsHelper.h"
