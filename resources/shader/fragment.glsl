// Digital rain: a camera walks a looping path through the streets of a city
// of glyph columns; every pixel follows its ray through the columns and
// composites the falling glyph strips it meets, front to back.
//
// World: x and y horizontal, z up. Camera angles in quarter turns.
//
// The tests' probe shaders call the functions below one by one, by name:
// keep their names and signatures.

uniform vec2 iResolution;
uniform float iTime;
// The user's choices: the head glyph's colour, the rest of the strip's, and
// the factor from iTime to the animation time.
uniform vec3 iHeadColor;
uniform vec3 iTailColor;
uniform float iSpeed;
// Drawn, dimmed, where the rain leaves a pixel uncovered; black for none.
uniform sampler2D iBackground;
// Where the view shows a part of one picture of a larger desktop: the
// desktop's size and the view's lower left corner in it, in the pixels
// drawn. Left unset (zero), the view is its own desktop.
uniform vec2 iDesktopSize;
uniform vec2 iViewOffset;

// Horizontal cells one ray visits: trades picture depth for speed.
const int ITERATIONS = 40;
const float STRIP_CHARS_MIN = 7.0;
const float STRIP_CHARS_MAX = 40.0;
const float STRIP_CHAR_HEIGHT = 0.15;
const float STRIP_CHAR_WIDTH = 0.10;
// 1 x (STRIP_CHAR_HEIGHT * STRIP_CHARS_MAX): one strip per vertical cell.
const float ZCELL_SIZE = 6.0;
// 12 x STRIP_CHAR_WIDTH.
const float XYCELL_SIZE = 1.2;
const int BLOCK_SIZE = 10;
const int BLOCK_GAP = 2;
// 1 x XYCELL_SIZE.
const float WALK_SPEED = 1.2;
const float BLOCKS_BEFORE_TURN = 3.0;
const float PI = 3.14159265359;

// Share of the background picture's brightness that shows: dim enough for
// the rain to stay readable over a bright picture.
const float BACKGROUND_DIM = 0.35;

// Wall distance for an axis the 2-D ray runs parallel to: never reached.
const float NEVER = 1e30;

// ---------------------------------------------------------------- rotations

// A positive angle turns clockwise in an x-right, y-up plane.
vec2 rotate(vec2 v, float a)
{
    float c = cos(a);
    float s = sin(a);
    return mat2(c, -s, s, c) * v;
}

vec3 rotateX(vec3 v, float a)
{
    float c = cos(a);
    float s = sin(a);
    return mat3(1.0, 0.0, 0.0, 0.0, c, -s, 0.0, s, c) * v;
}

vec3 rotateY(vec3 v, float a)
{
    float c = cos(a);
    float s = sin(a);
    return mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c) * v;
}

vec3 rotateZ(vec3 v, float a)
{
    float c = cos(a);
    float s = sin(a);
    return mat3(c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0) * v;
}

float smoothstep1(float x)
{
    return smoothstep(0.0, 1.0, x);
}

// ------------------------------------------------------------------- hashes

float hash(float v)
{
    return fract(sin(v) * 43758.5453123);
}

float hash(vec2 v)
{
    return hash(dot(v, vec2(5.3983, 5.4427)));
}

vec2 hash2(vec2 v)
{
    v = v * mat2(127.1, 311.7, 269.5, 183.3);
    return fract(sin(v) * 43758.5453123);
}

vec4 hash4(vec2 v)
{
    vec4 w = vec4(dot(v, vec2(127.1, 311.7)),
                  dot(v, vec2(269.5, 183.3)),
                  dot(v, vec2(113.5, 271.9)),
                  dot(v, vec2(246.1, 124.6)));
    return fract(sin(w) * 43758.5453123);
}

vec4 hash4(vec3 v)
{
    vec4 w = vec4(dot(v, vec3(127.1, 311.7, 74.7)),
                  dot(v, vec3(269.5, 183.3, 246.1)),
                  dot(v, vec3(113.5, 271.9, 124.6)),
                  dot(v, vec3(271.9, 269.5, 311.7)));
    return fract(sin(w) * 43758.5453123);
}

// ------------------------------------------------------------------- glyphs

// Distance from p to the segment from a to b.
float rune_line(vec2 p, vec2 a, vec2 b)
{
    p -= a;
    b -= a;
    float h = clamp(dot(p, b) / dot(b, b), 0.0, 1.0);
    return length(p - b * h);
}

// Coverage at U (across, up; 0 to 1) of the glyph of four strokes that seed
// picks. The strokes snap to a grid of 2 x 3 points, each pinned to an edge.
float rune(vec2 U, vec2 seed, float highlight)
{
    float d = 1e5;
    for (int i = 0; i < 4; i++) {
        vec4 pos = hash4(seed);
        seed += vec2(1.0);

        if (i == 0)
            pos.y = 0.0;
        if (i == 1)
            pos.x = 0.999;
        if (i == 2)
            pos.x = 0.0;
        if (i == 3)
            pos.y = 0.999;

        vec4 snaps = vec4(2.0, 3.0, 2.0, 3.0);
        pos = (floor(pos * snaps) + 0.5) / snaps;

        // A stroke whose ends coincide is dropped.
        if (pos.xy != pos.zw)
            d = min(d, rune_line(U, pos.xy, pos.zw + 0.001));
    }
    // Solid within 0.1 of a stroke, plus a glow reaching out to 0.4.
    return (1.0 - smoothstep(0.0, 0.1, d)) + highlight * (1.0 - smoothstep(0.0, 0.4, d));
}

float random_char(vec2 outer, vec2 inner, float highlight)
{
    vec2 seed = vec2(dot(outer, vec2(269.5, 183.3)), dot(outer, vec2(113.5, 271.9)));
    return rune(inner, seed, highlight);
}

// --------------------------------------------------------------------- rain

// In-block index, 0 to BLOCK_SIZE - 1 also for negative cells. The half cell
// keeps the quotient off whole numbers, so a division carried out through a
// reciprocal cannot floor to the wrong block.
int in_block(int i)
{
    return i - BLOCK_SIZE * int(floor((float(i) + 0.5) / float(BLOCK_SIZE)));
}

// Streets along the low edges of every block, and the corner column next to
// their crossing: in-block fraction k / BLOCK_SIZE below BLOCK_GAP / BLOCK_SIZE
// on either axis, or below BLOCK_GAP / BLOCK_SIZE + 0.1 on both, that is
// 10 k < 10 BLOCK_GAP + BLOCK_SIZE, in whole numbers.
bool is_gap(ivec2 cell)
{
    int kx = in_block(cell.x);
    int ky = in_block(cell.y);
    int corner = 10 * BLOCK_GAP + BLOCK_SIZE;
    return kx < BLOCK_GAP || ky < BLOCK_GAP || (10 * kx < corner && 10 * ky < corner);
}

// Glow weight of slot c: 0.6 for the head, down to 0.2 from the fifth glyph on.
float glow(float c)
{
    return max(1.0, 3.0 - c / 2.0) * 0.2;
}

// Strength of slot c in a strip of chars_count glyphs: the last glyphs fade out.
float tail_fade(float chars_count, float c)
{
    return clamp((chars_count - 0.5 - c) / 2.0, 0.0, 1.0);
}

// Dimming of a glyph at distance t3 along the ray.
float attenuation(float t3)
{
    float k = 0.06 * t3;
    return 1.0 + k * k;
}

// Where a 2-D ray from ro2 along rd2 meets the walls at side, per axis. A zero
// component (of either sign) never crosses its axis: dividing by it would
// give an infinity of either sign, or NaN on the wall itself.
vec2 wall_distance(vec2 side, vec2 ro2, vec2 rd2)
{
    return vec2(rd2.x != 0.0 ? (side.x - ro2.x) / rd2.x : NEVER,
                rd2.y != 0.0 ? (side.y - ro2.y) / rd2.y : NEVER);
}

// A strip whose glyph the ray meets: the strip's hash, its column's fall in
// whole glyphs, where the ray passes closest to its axis (2-D ray parameter),
// across the strip (0 to 1) and up it (0 to 1).
struct StripHit {
    vec4 cell_hash;
    float char_z_shift;
    float tmin;
    float u;
    float v;
};

// The glyph that the ray meets in a strip: colour (rgb, dimmed by distance)
// and coverage (a); coverage 0 where the slot is empty or the glyph misses.
vec4 strip_glyph(StripHit hit, float t3_to_t2, float time)
{
    float chars_count = hit.cell_hash.w * (STRIP_CHARS_MAX - STRIP_CHARS_MIN) + STRIP_CHARS_MIN;

    // Slot from the head (c = 0) up the tail, and the height within it.
    float c = floor(hit.v * chars_count);
    float q = fract(hit.v * chars_count);

    // Glyph seed (x), rate of glyph changes (z), factor for faster ones (w).
    vec4 cell_hash2 = fract(hit.cell_hash * vec4(127.1, 0.0, 271.9, 124.6));
    vec2 char_hash = hash2(vec2(c + hit.char_z_shift, cell_hash2.x));

    float time_factor;
    if (c == 0.0) {
        time_factor = floor(time * 5.0);
    } else {
        float y2 = char_hash.y * char_hash.y;
        time_factor = floor(time * (1.0 * cell_hash2.z + cell_hash2.w * cell_hash2.w * 4.0 * y2 * y2));
    }

    float a = random_char(vec2(char_hash.x, time_factor), vec2(hit.u, q), glow(c));
    a *= tail_fade(chars_count, c);
    if (char_hash.x < 0.1 && c != 0.0)
        a = 0.0;
    vec3 col = (c == 0.0 ? iHeadColor : iTailColor) / attenuation(hit.tmin / t3_to_t2);
    return vec4(col, a);
}

// Strips collected by one stretch of the walk before their glyphs are drawn:
// as many as rain keeps slots for (hit0 to hit2).
const int HITS_PER_ROUND = 3;

// The strips that the ray from ro3 along the unit rd3 meets: their colour
// composited over black, and their coverage (1 once the pixel is opaque).
//
// Software renderers shade several pixels at once, run every branch that any
// of them takes and leave a loop only when all of them are done. So the walk
// and the drawing are separate loops: the walk examines one vertical cell per
// pass with the cheap tests alone and collects the strips whose glyphs the ray
// meets; the glyphs, the costly part, are then drawn for those strips only,
// front to back. GPUs gain the same way: less work per pass, and glyph
// drawing only where a strip was found.
vec4 rain_layer(vec3 ro3, vec3 rd3, float time)
{
    vec4 result = vec4(0.0);

    vec2 ro2 = ro3.xy;
    vec2 rd2 = normalize(rd3.xy);

    // t3 = t2 / t3_to_t2, taken through the larger component.
    bool prefer_dx = abs(rd2.x) > abs(rd2.y);
    float t3_to_t2 = prefer_dx ? rd3.x / rd2.x : rd3.y / rd2.y;

    vec3 cell_side = step(0.0, rd3);
    vec3 cell_shift = sign(rd3);
    int zcell_step = int(cell_shift.z);
    float target_rad = STRIP_CHAR_WIDTH / 2.0;

    float t2 = 0.0;
    ivec2 next_cell = ivec2(floor(ro2 / XYCELL_SIZE));
    int passes = 0;

    // The column being examined: where the ray enters it, its fall and the
    // vertical cell where the ray enters it; and whether the neighbouring
    // vertical cell in the ray's vertical direction is still to examine.
    ivec2 cell = next_cell;
    float t2s = 0.0;
    float char_z_shift = 0.0;
    float z_shift = 0.0;
    int zcell = 0;
    bool second = false;

    StripHit hit0 = StripHit(vec4(0.0), 0.0, 0.0, 0.0, 0.0);
    StripHit hit1 = hit0;
    StripHit hit2 = hit0;

    for (;;) {
        // Walk on until HITS_PER_ROUND strips are found or the walk ends.
        int hits = 0;
        while (hits < HITS_PER_ROUND && (second || passes < ITERATIONS)) {
            if (!second) {
                // On to the next column that is no street.
                bool gap;
                do {
                    cell = next_cell;
                    t2s = t2;
                    vec2 side = (vec2(next_cell) + cell_side.xy) * XYCELL_SIZE;
                    vec2 t2_side = wall_distance(side, ro2, rd2);
                    if (t2_side.x < t2_side.y) {
                        t2 = t2_side.x;
                        next_cell.x += int(cell_shift.x);
                    } else {
                        t2 = t2_side.y;
                        next_cell.y += int(cell_shift.y);
                    }
                    passes++;
                    gap = is_gap(cell);
                } while (gap && passes < ITERATIONS);
                if (gap)
                    break;

                float t3s = t2s / t3_to_t2;
                float pos_z = ro3.z + rd3.z * t3s;

                // The whole column falls in steps of one glyph height.
                float h = hash(vec2(cell));
                float h2 = h * h;
                float h4 = h2 * h2;
                float h8 = h4 * h4;
                float h16 = h8 * h8;
                z_shift = h * 11.0 - time * (0.5 + h * 1.0 + h2 * 1.0 + h16 * 3.0);
                char_z_shift = floor(z_shift / STRIP_CHAR_HEIGHT);
                z_shift = char_z_shift * STRIP_CHAR_HEIGHT;

                zcell = int(floor((pos_z - z_shift) / ZCELL_SIZE));
            }

            // The vertical cell where the ray enters the column, then its
            // neighbour in the ray's vertical direction.
            int zcell_j = second ? zcell + zcell_step : zcell;

            StripHit hit;
            hit.cell_hash = hash4(vec3(vec2(cell), float(zcell_j)));
            hit.char_z_shift = char_z_shift;
            vec2 target = vec2(cell) * XYCELL_SIZE + target_rad
                + hit.cell_hash.xy * (XYCELL_SIZE - target_rad * 2.0);

            // Closest approach of the ray to the strip's axis, within this
            // column. The strip is a card facing the ray: across it by the
            // signed distance from the axis, up it by the ray's height there.
            vec2 s = target - ro2;
            hit.tmin = dot(s, rd2);
            float u = s.x * rd2.y - s.y * rd2.x;
            hit.u = (u / target_rad + 1.0) / 2.0;

            float chars_count = hit.cell_hash.w * (STRIP_CHARS_MAX - STRIP_CHARS_MIN) + STRIP_CHARS_MIN;
            float target_length = chars_count * STRIP_CHAR_HEIGHT;
            float target_z = (float(zcell_j) * ZCELL_SIZE + z_shift)
                + hit.cell_hash.z * (ZCELL_SIZE - target_length);
            float z = ro3.z + rd3.z * hit.tmin / t3_to_t2;
            hit.v = (z - target_z) / target_length;

            if (t2s <= hit.tmin && hit.tmin <= t2 && abs(u) < target_rad && 0.0 <= hit.v && hit.v < 1.0) {
                if (hits == 0)
                    hit0 = hit;
                if (hits == 1)
                    hit1 = hit;
                if (hits == 2)
                    hit2 = hit;
                hits++;
            }

            // The neighbouring vertical cell only when the ray reaches it
            // within this column: the ray's height changes monotonically, so
            // its height where it leaves the column decides. The margin
            // covers rounding of the strip's bounds.
            if (second) {
                second = false;
            } else {
                float z_out = ro3.z + rd3.z * t2 / t3_to_t2;
                float margin = 1e-3 + 1e-5 * (abs(z_shift) + abs(z_out));
                float bottom = float(zcell) * ZCELL_SIZE + z_shift;
                second = zcell_step == 0
                    || (zcell_step > 0 && z_out >= bottom + ZCELL_SIZE - margin)
                    || (zcell_step < 0 && z_out <= bottom + margin);
            }
        }

        // Their glyphs, front to back.
        for (int k = 0; k < hits; k++) {
            vec4 glyph = strip_glyph(hit0, t3_to_t2, time);
            float a = glyph.a;
            if (a > 0.0) {
                float a1 = result.a;
                result.a = a1 + (1.0 - a1) * a;
                result.rgb = (result.rgb * a1 + glyph.rgb * (1.0 - a1) * a) / result.a;
                if (result.a > 0.98)
                    return vec4(result.rgb, 1.0);
            }
            hit0 = hit1;
            hit1 = hit2;
        }
        if (hits < HITS_PER_ROUND)
            break;
    }
    return vec4(result.rgb * result.a, result.a);
}

// Colour of the strips that the ray from ro3 along the unit rd3 meets,
// composited over black.
vec3 rain(vec3 ro3, vec3 rd3, float time)
{
    return rain_layer(ro3, rd3, time).rgb;
}

// ------------------------------------------------------------------- camera

// True when a strip could overflow its cell. The margin covers rounding only:
// 0.15 * 40 is not exactly 6 in single precision, and a compiler may fold it
// either way.
bool strip_overflows(float char_width, float xycell_size, float char_height, float chars_max,
                     float zcell_size)
{
    const float margin = 1.0 + 1e-5;
    return char_width > xycell_size * margin || char_height * chars_max > zcell_size * margin;
}

// Eye ray of the normalised pixel position uv at the given time: origin ro and
// unit direction rd. The walk is planned in path units of three blocks.
void camera(vec2 uv, float time, out vec3 ro, out vec3 rd)
{
    const float turn_rad = 0.25 / BLOCKS_BEFORE_TURN;
    // The arc length times 1.5: the camera slows down on turns.
    const float turn_abs_time = (PI / 2.0 * turn_rad) * 1.5;
    const float turn_time = turn_abs_time / (1.0 - 2.0 * turn_rad + turn_abs_time);
    const float level1_size = float(BLOCK_SIZE) * BLOCKS_BEFORE_TURN * XYCELL_SIZE;
    const float level2_size = 4.0 * level1_size;
    const float gap_size = float(BLOCK_GAP) * XYCELL_SIZE;
    const float first_turn_look_angle = 0.4;
    const float second_turn_drift_angle = 0.5;
    const float fifth_turn_drift_angle = 0.25;

    ro = vec3(gap_size / 2.0, gap_size / 2.0, 0.0);
    rd = vec3(uv.x, 2.0, uv.y);

    // Progress through the whole walk, along one big side, along one segment.
    float tq = fract(time / (level2_size * 4.0) * WALK_SPEED);
    float t8 = fract(tq * 4.0);
    float t1 = fract(t8 * 8.0);

    vec2 prev;
    vec2 dir;
    float angle;
    if (tq < 0.25) {
        prev = vec2(0.0, 0.0);
        dir = vec2(0.0, 1.0);
        angle = 0.0;
    } else if (tq < 0.5) {
        prev = vec2(0.0, 1.0);
        dir = vec2(1.0, 0.0);
        angle = 1.0;
    } else if (tq < 0.75) {
        prev = vec2(1.0, 1.0);
        dir = vec2(0.0, -1.0);
        angle = 2.0;
    } else {
        prev = vec2(1.0, 0.0);
        dir = vec2(-1.0, 0.0);
        angle = 3.0;
    }
    prev *= 4.0;

    // rotate(dir, -PI / 2), written exactly.
    vec2 dirL = vec2(-dir.y, dir.x);
    vec2 dirR = -dirL;
    vec2 D = dir;
    vec2 turn;
    float turn_sign = 0.0;
    float up_down = 0.0;
    float rotate_on_turns = 1.0;
    float roll_on_turns = 1.0;
    float add_angel = 0.0;

    if (t8 < 0.125) {
        turn = dirL;
        turn_sign = -1.0;
        roll_on_turns = 0.0;
        // Glance left before the turn, swinging right during it.
        angle -= first_turn_look_angle
            * (max(0.0, t1 - (1.0 - 2.0 * turn_time)) / turn_time
               - max(0.0, t1 - (1.0 - turn_time)) / turn_time * 2.5);
    } else if (t8 < 0.25) {
        prev += D;
        turn = D;
        dir = dirL;
        angle -= 1.0;
        turn_sign = 1.0;
        rotate_on_turns = 0.0;
        roll_on_turns = 0.0;
        add_angel += first_turn_look_angle * second_turn_drift_angle
            + (-first_turn_look_angle * second_turn_drift_angle + 1.0 + second_turn_drift_angle) * t1;
    } else if (t8 < 0.375) {
        prev += D + dirL;
        turn = dirR;
        turn_sign = 1.0;
        add_angel += second_turn_drift_angle * sqrt(1.0 - t1);
    } else if (t8 < 0.5) {
        prev += 2.0 * D + dirL;
        turn = dirR;
        dir = dirR;
        angle += 1.0;
        up_down = sin(t1 * PI) * 0.37;
    } else if (t8 < 0.625) {
        prev += 2.0 * D;
        turn = D;
        dir = dirR;
        angle += 1.0;
        turn_sign = -1.0;
        up_down = sin(-min(1.0, t1 / (1.0 - turn_time)) * PI) * 0.37;
    } else if (t8 < 0.75) {
        prev += 2.0 * D + dirR;
        turn = dirL;
        turn_sign = -1.0;
        rotate_on_turns = 0.0;
        roll_on_turns = 0.0;
        add_angel -= (fifth_turn_drift_angle + 1.0) * smoothstep1(t1);
    } else if (t8 < 0.875) {
        prev += 3.0 * D + dirR;
        turn = D;
        dir = dirL;
        angle -= 1.0;
        turn_sign = 1.0;
        rotate_on_turns = 0.0;
        roll_on_turns = 0.0;
        add_angel -= fifth_turn_drift_angle - smoothstep1(t1) * (fifth_turn_drift_angle * 2.0 + 1.0);
    } else {
        prev += 3.0 * D;
        turn = dirR;
        turn_sign = 1.0;
        angle += fifth_turn_drift_angle
            * (1.5 * min(1.0, (1.0 - t1) / turn_time)
               - 0.5 * smoothstep1(1.0 - min(1.0, t1 / (1.0 - turn_time))));
    }

    angle += add_angel;

    // Pitch: positive tilts the view down.
    rd = rotateX(rd, up_down);

    vec2 p;
    if (turn_sign == 0.0) {
        p = prev + dir * (turn_rad + t1);
    } else if (t1 > 1.0 - turn_time) {
        // On the arc that cuts the segment's end corner, banking into the turn.
        float tr = (t1 - (1.0 - turn_time)) / turn_time;
        vec2 centre = prev + dir * (1.0 - turn_rad) + turn * turn_rad;
        p = centre + turn_rad * rotate(dir, (tr - 1.0) * turn_sign * PI / 2.0);
        angle += tr * turn_sign * rotate_on_turns;
        rd = rotateY(rd, sin(tr * turn_sign * PI) * 0.2 * roll_on_turns);
    } else {
        t1 /= 1.0 - turn_time;
        p = prev + dir * (turn_rad + (1.0 - 2.0 * turn_rad) * t1);
    }

    // Heading: a growing angle turns the view right.
    rd = rotateZ(rd, angle * PI / 2.0);

    ro.xy += level1_size * p;

    // Every ray starts on the plane 0.4 ahead of the eye.
    ro += rd * 0.2;
    rd = normalize(rd);
}

void main()
{
    if (strip_overflows(STRIP_CHAR_WIDTH, XYCELL_SIZE, STRIP_CHAR_HEIGHT, STRIP_CHARS_MAX, ZCELL_SIZE)) {
        gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);
        return;
    }

    // Each pixel's ray is the one it has in a view the size of the desktop.
    vec2 desktop = iDesktopSize.y > 0.0 ? iDesktopSize : iResolution;
    vec2 uv = ((gl_FragCoord.xy + iViewOffset) * 2.0 - desktop) / desktop.y;
    float time = iTime * iSpeed;

    vec3 ro;
    vec3 rd;
    camera(uv, time, ro, rd);

    // The rain over the dimmed picture: where the rain covers the pixel the
    // glyph shows, where it leaves it uncovered the picture does.
    vec4 layer = rain_layer(ro, rd, time);
    // Each screen's picture fits its own screen.
    vec3 background = texture2D(iBackground, gl_FragCoord.xy / iResolution).rgb * BACKGROUND_DIM;
    gl_FragColor = vec4(layer.rgb + (1.0 - layer.a) * background, 1.0);
}
