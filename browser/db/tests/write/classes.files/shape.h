// Shapes of the drawing.
