#pragma once

// Where a drawing pass goes. Model code places its shapes with push, pop and the
// transformation steps and draws them with the primitive shapes; all of these report to the
// current target. The default is the screen (drawing/Screen.h): in the programs OpenGL's
// modelview matrix and immediate mode, which also serves the ray file (its records read that
// matrix) and the mesh capture (which records what OpenGL assembles). A target of another kind,
// such as a node tree, is put in place for one pass with DrawingTarget::Use and sees the same steps
// in the same order.
class DrawingTarget {
public:
    virtual ~DrawingTarget() = default;

    // The target that the steps go to now: the screen unless a Use is in force.
    static DrawingTarget& current();

    // Puts `target` in place until the end of its scope, then the one before it.
    class Use {
    public:
        explicit Use(DrawingTarget& target);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        DrawingTarget* previous_;
    };

    // A group of steps whose transformations end with it; `part` names what it draws
    // (null: nothing a person would name).
    virtual void push(const char* part) = 0;
    virtual void pop() = 0;
    // Names what the steps that follow draw, up to the end of the enclosing group, without
    // a group of its own: a segment of a chain, each one carried by the one before.
    virtual void part(const char* name) = 0;

    // Multiply the current transformation on the right; degrees about the axis (x, y, z).
    virtual void translate(double x, double y, double z) = 0;
    virtual void rotate(double degrees, double x, double y, double z) = 0;
    virtual void scale(double x, double y, double z) = 0;

    // The primitive shapes, in current model coordinates, as shapeSphere and the others
    // describe them; they come here after the shade mode has been applied.
    virtual void sphere(double r) = 0;
    virtual void box(double x, double y, double z) = 0;
    virtual void cylinder(double h, double r1, double r2) = 0;
    virtual void triangle(const double corners[9]) = 0; // p1, p2, p3, x y z each
};

// The programs' screen: the modelview matrix stack and immediate mode, or the open ray file's
// records in place of the shapes while one is open (drawing/ScreenTarget.cpp). Parts have no
// names on the screen.
class ScreenTarget : public DrawingTarget {
public:
    void push(const char* part) override;
    void pop() override;
    void part(const char*) override {}
    void translate(double x, double y, double z) override;
    void rotate(double degrees, double x, double y, double z) override;
    void scale(double x, double y, double z) override;
    void sphere(double r) override;
    void box(double x, double y, double z) override;
    void cylinder(double h, double r1, double r2) override;
    void triangle(const double corners[9]) override;
};
