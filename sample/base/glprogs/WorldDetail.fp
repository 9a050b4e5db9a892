!!ARBfp1.0
# The detail pass, blended (dst colour, src colour): grey 0.5 leaves the ground as it is.
PARAM k = {0.0, 1.0, 2.0, 0.5};
TEMP t0, t1, t2, layer, c;
TEX layer, fragment.texcoord[3], texture[3], 2D;
TEX t0, fragment.texcoord[0], texture[0], 2D;
TEX t1, fragment.texcoord[0], texture[1], 2D;
TEX t2, fragment.texcoord[0], texture[2], 2D;
MUL c, t0, layer.x;
MAD c, t1, layer.y, c;
MAD c, t2, layer.z, c;
MOV result.color.xyz, c;
MOV result.color.w, k.y;
END
