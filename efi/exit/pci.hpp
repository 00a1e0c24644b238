#pragma once

// Keeps the devices behind PCI bridges from reaching memory while the kernel starts.
void stop_bridge_bus_mastering();
