// JSON documents with their reader and writer.
#pragma once

#include "Base/XJJsonElements.h"
#include "Base/XJJsonReader.h"
#include "Base/XJJsonWriter.h"
