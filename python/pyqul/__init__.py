"""Python bindings to a hydraulic simulation engine for water distribution networks."""
