!!ARBfp1.0
# The sun's highlight on the bent water surface, added (src alpha, one) in the luminary colour.
PARAM tint = program.local[0];
PARAM shine = {64.0, 0.0, 0.0, 0.0};
PARAM k = {0.0, 1.0, 2.0, 0.5};
TEMP n, m, l, v, h, s;
TEX n, fragment.texcoord[0], texture[0], 2D;
TEX m, fragment.texcoord[1], texture[1], 2D;
ADD n, n, m;
SUB n, n, k.y;
DP3 n.w, n, n;
RSQ n.w, n.w;
MUL n.xyz, n, n.w;
MOV l, fragment.texcoord[4];
DP3 l.w, l, l;
RSQ l.w, l.w;
MUL l.xyz, l, l.w;
MOV v, fragment.texcoord[3];
DP3 v.w, v, v;
RSQ v.w, v.w;
MAD h.xyz, v, v.w, l;
DP3 h.w, h, h;
RSQ h.w, h.w;
MUL h.xyz, h, h.w;
DP3_SAT s.x, n, h;
POW s.x, s.x, shine.x;
MUL result.color.xyz, fragment.color, s.x;
MUL result.color.w, s.x, tint.w;
END
