#include "platform/prompter.h"
