// The record a finished game leaves in the player's statistics file.
#pragma once
